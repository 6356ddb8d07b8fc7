// The lesson framework: one member function per routine. Routines take no
// arguments: the caller sets program-wide variables (ProgramState), calls,
// and reads the results from other variables. Each lesson set derives from
// Framework and supplies its main-menu table and chapters.
#pragma once

#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "framework/state.h"
#include "runtime/basic.h"
#include "runtime/drawing.h"
#include "runtime/exit_status.h"
#include "runtime/runtime.h"

// The text and number functions read as in the lessons' own notation.
using rt::ASC;
using rt::ATN;
using rt::CHR;
using rt::INSTR;
using rt::INT;
using rt::KINSTR;
using rt::KLEFT;
using rt::KLEN;
using rt::KMID;
using rt::KRIGHT;
using rt::LEFT;
using rt::LEN;
using rt::MID;
using rt::MOD;
using rt::POW;
using rt::RIGHT;
using rt::STR;
using rt::VAL;

// One item of a program's main menu: its text and the chapter it opens.
// An item without a target is an empty item (EmptyChapterStub); the last
// item of the table ends the program.
struct MainMenuItem {
  std::string text;
  std::function<void()> target;
};

// One item of a chapter's sub-menu: the screen it runs (none yet: the
// sub-menu prompt comes straight back).
using LessonScreenFn = std::function<void()>;

class Framework : public ProgramState {
 public:
  Framework(rt::Runtime& runtime, std::string title);
  virtual ~Framework() = default;

  // Each routine's contract on one line: what it reads -> what it sets; what else it leaves changed.
  // A pen (X, Y) is the top-left of the next glyph; "pen width" is the runtime's stroke width.

  // StartUp to the end under the error trap -> the exit status.
  int Run();
  // body() under the error trap: a runtime error sets ERR, ERL and shows ErrorHandler -> the exit status.
  int RunGuarded(const std::function<void()>& body);

  rt::Runtime& rt;
  const std::string programTitle;

  // ---- start-up and the error screen ----
  // The font, pen width 3, the seed (A, from the clock or --seed), CCC1 = 4, KAIX/KAIY, TITLE$, arrays; then MainMenu.
  void StartUp();
  // ERR, ERL -> the page cleared and "ERL,ERR エラー..." in colour 13 until the window closes; A, A$, B, B$ overwritten.
  [[noreturn]] void ErrorHandler();

  // ---- main menu and chapter menus ----
  // mainMenuTable -> draws the menu, takes a number, opens its chapter and draws itself again after; the last item ends.
  // Virtual so that a test can stop a start-up before the menu is drawn.
  virtual void MainMenu();
  // An item without a chapter: returns at once, and the main menu draws itself again.
  void EmptyChapterStub();
  // subMenuLine, screens -> loops on AskSubMenuChoice (SENTAKU, AA$) running item k's screen; item N = size + 1 returns.
  void ChapterMenu(const std::string& subMenuLine, const std::vector<LessonScreenFn>& screens);
  // A screen's page clear: a filled box in colour 15 from (0, 0), width x height, drawn relative (step); no variable.
  void ClearPage(float width = 1760, float height = 1800);

  // ---- prompt band and key waits ----
  // The framed "何かキーを押して下さい。" until a key; its eraser spares the band right of x = 400; AA$ set to the hint.
  void WaitAnyKey();
  // AA$ (the hint) -> the same wait in a frame 480 wide; its eraser takes the whole item-line band.
  void PauseWithMessage();
  // "次のステップは１を入力。" and a number entry -> AINP, AINP$; pen width put back, CCC1 = 9, X, Y, AA$, DR left.
  void AskNextStep();
  // KAIX, KAIY -> the main menu's prompt and number entry -> AINP, AINP$; CCC1 = 0, X, Y, AA$ left.
  void AskMenuNumber();
  // KAIX, KAIY -> erases AskMenuNumber's prompt and entry; no variable.
  void ClearMenuPrompt();
  // AA$ (the item line) -> the line at (16, 666) and a number entry -> AINP, AINP$; the line stays; CCC1 = 0, X, Y left.
  void AskSubMenuChoice();
  // Erases the item-line band (0, 657)-(992, 720); no variable.
  void ClearSubMenuLine();
  // Erases the page below its top strip, from y = 54; no variable.
  void ClearWorkArea();
  // KAIX, KAIY -> erases the input band right of the menu prompt; X, Y left at its corner.
  void ClearInputBand();
  // Takes every key typed ahead; I$ left empty.
  void FlushKeys();

  // ---- keyboard number entry ----
  // KAIX, KAIY -> the label "入力", InputKeyLoop, then the field erased -> AINP$ the confirmed text; CCC1, X, Y, XX, YY, AA$ left.
  void InputNumberText();
  // XX, YY (the echo cell), AINP$ -> keys echoed until Enter -> AINP$; Backspace, Clear or an 11th key clear it; CCC1, I$, A$ left.
  void InputKeyLoop();
  // AINP$ -> AINP, the part before its first "/" over the part after (0 for an empty or zero denominator); A$, B$, N, LEM left.
  void ParseInputNumber();

  // ---- plain prompt text ----
  // AA$ from the pen (X, Y) in CCC1, a "^" only setting JYOU -> X after the text; AA$ empty, A$, LEM left.
  void DrawPlainText();
  // A$ (half-width blanks dropped) from (X, Y) -> XT the pen's end; B$, I, L, LE, JYOU left; one empty cell for an empty A$.
  void DrawPlainChars();
  // B$ (one character) -> B$ through both width tables, N1 and N its places in them (0 when absent); HENK$... left.
  void ToFullWidthChar();
  // A$ -> A$ without its half-width blanks (a full-width blank stays); X8$, X9$, IB8, KB8 left.
  void StripSpaces();
  // The start-up seeding again: A = hours + minutes + seconds of the clock, the random numbers reseeded.
  void ReseedRandom();

  // ---- formula text ----
  // AA$ from the pen (X, Y) in CCC1 with fractions "ﾀ..ﾀ", "#", "^" -> X after the text, AA$ empty; Y, pen width kept.
  void DrawText();
  // A$ from the pen (X, Y) in CCC1 (fraction mode when BUN = 1) -> X after it; ゴシック 16, bold and italic off, pen width kept.
  void DrawFormulaChars();
  // A$ "num/den" stacked at the pen, centred on a bar as long as the wider part -> X at the bar's end; Y, pen width, BUN kept.
  void DrawFraction();
  // AA$ from the pen (X, Y) in CCC1, every character an ordinary glyph -> X after the text, AA$ empty; Y, pen width kept.
  void DrawLiteralText();

  // ---- text measurement and boxes ----
  // A$ -> LLT the advance DrawText gives it (in the fraction mode as it stands), nothing drawn; X, Y, A$ kept, AA$ empty.
  void MeasureText();
  // A$, HABA, TATE, CCC2/CCC3 -> a box at the pen, A$ centred on a 44-pixel line (50 with a fraction); X at its right, Y kept.
  void TextInBox();
  // A$, X, Y, HABA, TATE, CCC2/CCC3 -> the answer box centred on the 44-pixel line at Y, A$ centred; X at its right, Y kept.
  void BoxAroundText();
  // A1$, A2$, HABA, TATE, CCC2/CCC3 -> both centred in a box hanging from the pen (a lone A1$ lower); X at its right, A$ = A2$.
  void TwoLineTextBox();

  // ---- figures: grid, polygon, marks, angles, arcs ----
  // GGX, GGY, YOKO, TATE, SIZE, CCC2 -> the frame, graph paper unless CCC2 = 15 (CCC3 = 14) -> GX0, GY0 origin, GX1..GY2.
  void GridFrame();
  // G(1..KAKU), CCC2, SIZE1, AAA$ ("1": names X$(), a letter: lettered) -> edges then labels; pen width SIZE1 with labels.
  void Polygon();
  // KAKU, KJ3 -> the letters from KJ3 on at G(1..KAKU); II left.
  void PolygonLetterLabels();
  // KAKU, X$() -> the names X$(1..KAKU) at G(1..KAKU); TII left.
  void PolygonNameLabels();
  // A, B (the ratio), HONSU, NAGASA, CCC2 -> HONSU open arrowheads on AB pointing to B; AX1..BY1, II left.
  void ParallelMarks();
  // AX, AY, BX, BY, HONSU, NAGASA, AIDA, ITI, CCC2 -> ticks across AB about its midpoint; AIDA left grown, EX, EY left.
  void EqualLengthTicks();
  // Z0, Z1, Z2, ITI (-1 exchanges the rays) -> HH1, HH2 arc ends (turns), HH3, HH4 rays, HH5 bisector (radians), HHP; PI.
  void AngleRays();
  // AngleRays' inputs, HONSU, NAGASA, CCC2, CCC3, AAA$ -> HONSU arcs or a sector, then AngleLabel; ITI = 0, AAA$ = "".
  void AngleMark();
  // Z0, Z1, Z2, NAGASA, CCC2 -> the right-angle square Z3, Z5, Z4 at the current pen width; ZX3..ZY5 left.
  void RightAngleMark();
  // AAA$, NAGASA, AAAX, AAAY, MU_DO -> the label on the bisector; AAA$, AAAX, AAAY, NAGASA, MU_DO, ITI reset; X, Y, AA$ left.
  void AngleLabel();
  // Z0, Z1 -> HHP the ray's direction in radians, HH in degrees; PI.
  void RayDirection();
  // AngleRays' inputs -> HH the marked angle in degrees, KAKUDO$ and A$ with at most one decimal; HH4, HH5 left.
  void MeasureAngle();
  // A$ -> A$ without "^", "ﾝ", "ﾀ" and "="; TA1-TA3 left.
  void StripMarkup();
  // Z0, Z1, TAKASA, HOUKOU, NAKA, HABA, CCC2, AAA$ -> a dotted half-ellipse and its label; Z0 = its middle, Z1, Z2 its ends.
  void ArcOverSegment();

  // ---- plane geometry ----
  // A, B, C (AX..CY) -> EX, EY the foot of the perpendicular from C onto AB, a disc of radius 2 in colour 15 on it.
  void FootOfPerpendicular();
  // A, B, C, D (AX..DY) -> AX2, AY2 where AB crosses CD; lines of equal slope return at once, AX2/AY2 untouched.
  void LineIntersection();
  // Z0, Z1, TAKASA, KAKUDO -> ZX, ZY at KAKUDO degrees on the half-ellipse over Z0Z1; Z0Z1 of length 0 is division by zero.
  void PointOnArc();
  // ZX, ZY, Z0, NAGASA, CCC2, MUKI, YA -> an arrow, its head at (ZX, ZY) unless MUKI = -1, both ends for YA = 2; MUKI = 0.
  void Arrow();

  // ---- library: fractions, number texts ----
  // DS/DB -> DS/DB in lowest terms, YAK its kind, and the texts of the fraction, the result and the worked line.
  void ReduceFraction();
  // DS, DB -> X3 the greatest common divisor, X4 the least common multiple; X1, X2 left.
  void GcdLcm();
  // DSM1/DBM1, DSM2/DBM2 -> DB their least common denominator, DS1, DS2 and the texts of both and of the (unreduced) sum.
  void AddFractions();
  // T(1..80), F(1..40) -> T$(), F$() their texts without blanks; index 0 untouched.
  void NumbersToTexts();
  // R1B -> √R1B = R1A·√R1B with square factors taken out, and its texts in formula markup; empty texts when R1B < 1.
  void SimplifySquareRoot();
  // SOSU -> its prime factors among the first nine primes with exponents in G(1..Q), the cofactor in G(10); Q = 0 for |SOSU| < 1/2.
  void PrimeFactors();
  // DY -> P divisors X(k) of |DY| in increasing order with cofactors Y(k), KOSUU pairs; over 40: subscript out of range.
  void ListDivisors();
  // A$ -> "-5" to "+5", "+5" to "-5", "5" to "-5", "" stays; LE left.
  void NegateSignText();
  // A$ -> "+5" and "-5" to "5", everything else unchanged; LE left.
  void StripSign();
  // A$ -> "+5" to "5", everything else unchanged; LE left.
  void StripPlusSign();
  // A$ -> A$ in parentheses when it holds a half-width "-"; TA1 left.
  void ParenthesizeNegative();

  // ---- library: slope, coordinate plane, graphs, layout, small text ----
  // GX3..GY4 (put left to right), SIZE, HYOUJI$ ("y" 1st: run label, 2nd: rise) -> the arrows, X$, Y$ their steps; pen width 4.
  void SlopeTriangle();
  // X$, GX3..GY4 -> X$ beside the run arrow, on the rise arrow's side, in colour 7; X, Y, AA$, CCC1 left.
  void SlopeRunLabel();
  // Y$, GX3..GY4 -> Y$ right of the rise arrow, 16 pixels above its middle, in colour 3; X, Y, AA$, CCC1 left.
  void SlopeRiseLabel();
  // AX..CY (C's coordinate to find negative) -> X1, Y1 the point of line AB at C's other coordinate; A, B left.
  void AxisLineHit();
  // AA1..AA2, BB1..BB2, BAIX, BAIY, GGX, GGY, SIZE -> the plane -> GX0, GY0 the origin; AA1..BB2 left in steps, BAIX, BAIY > 0.
  void CoordinatePlane();
  // The plane's values under its scale -> their numbers 4 pixels below the plane's own; X, Y, AA$, CCC1 left.
  void ScaledAxisLabels();
  // XG, YG, R, CCC3, AAA$ -> a disc at the plane's point (GX, GY) and the label 20 left of and 40 above it.
  void PlotPoint();
  // IROIRO (1 a/x, 2 a·x², 3 a·x + b, 4 a·x + b·y = c), AA, BB, CC, AA1..AA2, AAA$ -> the graph and its label at its end.
  void GraphFunction();
  // AA1..AA2 -> 5001 dots of radius 1 cut at the plane's top and bottom (all but kind 3 step over x = 0); X, Y at the last.
  void PlotCurve();
  // CC, BB1..BB2 -> the line x = CC 5 pixels wide; X, Y 10 pixels right of its end at BB2.
  void PlotVerticalLine();
  // X, Y, HABA, CCC1 -> a left curly brace HABA high in the box at (X, Y): tips X + 35, stem X + 23, point X + 8.
  void CurlyBrace();
  // A1$, A2$, ENZAN$, TAKASA, X, Y -> A1$ over ENZAN$ A2$ ")" and a rule below; the cursor at (XI2, YI1) after the rule.
  void ColumnLayout();
  // AA$ from (X, Y) in CCC1, bold size 15 -> X after the text, AA$ empty; bold off and size 16 after.
  void DrawSmallText();
  // A$ -> LLT the width DrawSmallText gives it, nothing drawn; X, Y kept, AA$ left holding the text.
  void MeasureSmallText();
  // A$, X, Y, HABA, TATE, CCC2/CCC3 -> a filled box with A$ centred in it; X at the box's right edge.
  void SmallTextInBox();
  // A1$, A2$ -> SmallTextInBox's box with both centred across; a lone A1$ 15 pixels lower.
  void SmallTwoLineBox();

 protected:
  // The lesson set's main menu, in order; its last item is the end item.
  std::vector<MainMenuItem> mainMenuTable;

 private:
  // The pieces that DrawText, DrawFormulaChars and DrawLiteralText share.
  // AA$ -> A$ its first character taken off, DR the pen width, LEM the length before; spent: pen width DR, false.
  bool TakeTextChar();
  // A$, the pen (X, Y) -> TX, TY, DR, R$ the characters and NAG their count, in ゴシック 16 bold upright.
  void BeginGlyphRun();
  // TX, TY -> the pen (X, Y); bold off, pen width DR.
  void EndGlyphRun();
  // B$ in the current font in CCC1 at (TX + dx, TY + dy), then TX += advance; an empty B$ only advances.
  void Glyph(float dx, float dy, float mh, float mv, float advance);
  // Glyph in ゴシック at `size`, then size 16 again.
  void SizedGlyph(float size, float dx, float dy, float mh, float mv, float advance);
  // B$, TA2 (its byte length), the mode -> an ordinary ゴシック glyph.
  void OrdinaryGlyph(bool fraction);
  // TXM -> the open radical's overline from TXM to the pen; without one, TXM follows the pen.
  void OverlinePiece(bool fraction);

 public:
  // ---- the runtime's statements, with the calling line kept for ERL ----
  using Loc = std::source_location;
  void LINE(float x1, float y1, float x2, float y2, int colour, int form = 0, int fill = -1,
            bool step = false, Loc where = Loc::current()) {
    rt.LINE(x1, y1, x2, y2, colour, form, fill, step, where);
  }
  void CIRCLE(float cx, float cy, float r, int colour, float start = 0, float end = 0,
              bool filled = false, int fill = -1, Loc where = Loc::current()) {
    rt.CIRCLE(cx, cy, r, colour, start, end, filled, fill, where);
  }
  void CONNECT(const std::vector<rt::Point>& points, int colour, bool filled = false, int fill = -1,
               Loc where = Loc::current()) {
    rt.CONNECT(points, colour, filled, fill, where);
  }
  void SYMBOL(float x, float y, const std::string& text, float mh, float mv, int colour,
              Loc where = Loc::current()) {
    rt.SYMBOL(x, y, text, mh, mv, colour, where);
  }
  void CLS() { rt.CLS(); }
  void SETFONTNAME(const std::string& name) { rt.SETFONTNAME(name); }
  void SETFONTSIZE(float size) { rt.SETFONTSIZE(size); }
  void SETFONTBOLD(int on) { rt.SETFONTBOLD(on); }
  void SETFONTITALIC(int on) { rt.SETFONTITALIC(on); }
  void SETDRAWWIDTH(float width, Loc where = Loc::current()) { rt.SETDRAWWIDTH(width, where); }
  float GETDRAWWIDTH() const { return rt.GETDRAWWIDTH(); }
  std::string INKEY(Loc where = Loc::current()) { return rt.INKEY(where); }
  float RND() { return rt.RND(); }
  // The calculation check at a step boundary.
  void CHECK(Loc where = Loc::current()) { rt::calcCheck(where); }
  // END: the program ends.
  [[noreturn]] void END() { throw rt::ProgramEnd{rt::kEnded}; }
};

// main() of a program: parses the options, opens the window or the
// headless page, and runs the lesson set built by `make`.
int RunProgram(int argc, char** argv,
               const std::function<std::unique_ptr<Framework>(rt::Runtime&)>& make);

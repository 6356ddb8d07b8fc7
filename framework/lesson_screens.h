// The screen vocabulary of the four lesson sets: one grammar for every
// lesson screen, between the framework and the lesson sets. A screen reads
// as its script; the declarations of LessonScreens below, in their groups,
// are its table of contents.
//
// Every verb sets the framework's variables for its one call right before
// it, as a screen's script would; none sets what a screen leaves inherited
// (the letter colour CCC1 of a Polygon, the pen width before the screen
// sets one). The scratch variables each framework routine overwrites stay
// overwritten. A slot is an index of the point table X(), Y().
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "framework/framework.h"

// The look of an AnswerBox: text, border and fill colours, height.
struct BoxStyle {
  int text = 5, border = 3, fill = 13;
  float height = 48;
};

// An angle mark's parameters.
struct AngleStyle {
  float count = 0;       // HONSU: 0 a filled sector, 1..6 arcs
  float radius = 40;     // NAGASA
  int border = 0;        // CCC2
  int fill = 5;          // CCC3
  int labelColour = 5;   // CCC1
  std::string label;     // AAA$
  float iti = 1;         // ITI
  float dx = 0, dy = 0;  // AAAX, AAAY
};

class LessonScreens : public Framework {
 public:
  using Framework::Framework;

 protected:
  // ---- pacing ----
  // One lambda a step; a WaitAnyKey between two steps, none after the last.
  void Steps(std::initializer_list<std::function<void()>> steps);
  // A motion loop's key: the hint, a key; "1" sets AINP = 1, any other key erases the box (x1, y1)-(x2, y2).
  void MotionKey(const std::string& hint, float x1, float y1, float x2, float y2);
  // MotionKey on the figure area GX1, GY1 - GX2, GY2 + 50.
  void MotionPause(const std::string& hint);
  // A turning loop's key: the hint; "1" sets AINP = 1, any other key erases the box (x, y) w x h; codes 28 and
  // 29 take KAKUDO down and up by `step`, held in 0..180.
  void TurnKey(float step, float x, float y, float w, float h,
               const std::string& hint = "←→動く；１終了");

  // ---- page and figure frame ----
  // A filled box (0, 0) width x 1800 in colour 15.
  void ScreenClear(float width = 1600) { ClearPage(width, 1800); }
  // Clear 1760, "<めあて>" in colour 3 at (44, 240), the goal lines in colour 0, 65 apart; no key wait.
  void GoalScreen(std::initializer_list<const char*> goals);
  // GridFrame at (ggx, ggy), yoko x tate steps of `size`; grid 15 draws no grid.
  void Frame(float ggx, float ggy, float yoko, float tate, float size, int grid = 15);
  struct GridPoint {
    int slot;
    float x, y;
  };
  // Grid units into X(slot), Y(slot) as pixels.
  void Points(std::initializer_list<GridPoint> points);

  // ---- text lines and labels ----
  // The TextCursor: a line starts at (XI1 + indent, YI1 + advance), or goes on at (XI2 + gap, YI1), or starts at
  // (x, y); after it XI2 = X, YI1 = Y, and lineStartX, lineStartY hold where the line started.
  void NewLine(int colour, const std::string& text, float advance = 50, float indent = 0);
  void SameLine(int colour, const std::string& text, float gap = 0);
  void TextLine(int colour, float x, float y, const std::string& text);
  // A label at (x, y): the TextCursor stays.
  void TextAt(int colour, float x, float y, const std::string& text);
  // A label at a point plus an offset.
  void Label(int colour, int slot, float dx, float dy, const std::string& text);
  // Keeps the last line's start in U(n), V(n); Overdraw draws a text there again (XI2, YI1 follow).
  void KeepLine(int n);
  void Overdraw(int colour, int n, const std::string& text);

  // ---- answer boxes ----
  // A box at X = XI2 + gap, Y = YI1, kept in T(n), F(n); then XI2 = X.
  void AnswerBox(int n, const std::string& placeholder, float width, BoxStyle style = {},
                 float gap = 10);
  // An AnswerBox that opens its own line: at XI1, `advance` below.
  void MarginAnswerBox(int n, const std::string& placeholder, float width, float advance);
  // The box again at T(n), F(n) with the answer; the TextCursor stays.
  void Reveal(int n, const std::string& answer, float width, BoxStyle style = {});
  // The box drawn over in colour 15.
  void HideBox(int n, float width, float height = 48);
  // BoxAroundText at (x, y) in `style`: the box the three above draw.
  void BoxAt(float x, float y, const std::string& text, float width, BoxStyle style);
  // TextInBox at (x, y); then XI2 = X, YI1 = Y.
  void TextBoxAt(float x, float y, float width, float height, const std::string& text,
                 int textColour, int border, int fill);
  // A problem's number: 44 x 44, text 13, border 4, fill 3 (XI2, YI1 follow).
  void NumberBadge(float x, float y, const std::string& number);

  // ---- drawing ----
  // LINE from slot a to slot b at the current pen width.
  void Segment(int a, int b, int colour);
  // A filled box in colour 15.
  void EraseBox(float x1, float y1, float x2, float y2);
  void FilledBox(float x1, float y1, float x2, float y2, int border, int fill);
  // CONNECT through the slots and back, unfilled; FilledPolygon the same, filled.
  void ClosedOutline(std::initializer_list<int> slots, int colour = 0);
  void FilledPolygon(std::initializer_list<int> slots, int fill = 13, int border = 0);
  // Polygon through the slots (the letter colour CCC1 is the caller's; the pen width is left at `width`);
  // TrianglePolygon of three slots.
  void PolygonAt(std::initializer_list<int> slots, float width = 5, int outline = 0,
                 const std::string& letters = "A", float distance = 10);
  void TrianglePolygon(int a, int b, int c, float width = 5, int outline = 0,
                       const std::string& letters = "A", float distance = 10);
  // A filled circle on a point.
  void Disc(int slot, float radius, int colour);

  // ---- marks ----
  // EqualLengthTicks on ab, AIDA = spacing.
  void Ticks(int a, int b, float count, int colour, float shift = 0, float half = 16,
             float spacing = 8);
  // ParallelMarks on ab.
  void Parallel(int a, int b, float count, int colour, float ratioA = 1, float ratioB = 1,
                float size = 16);
  // AngleMark at `vertex` from p1 to p2 (AngleStyle: HONSU, NAGASA, CCC2, CCC3, CCC1, AAA$, ITI, AAAX, AAAY).
  void AngleAt(int vertex, int p1, int p2, const AngleStyle& style);
  // RightAngleMark, ITI -1.
  void RightAngleAt(int vertex, int p1, int p2, float side, int colour);
  // A dot on the bisector.
  void AngleDot(int vertex, int p1, int p2, float distance, float radius, int colour,
                bool outline = false, float iti = 1);
  // ArcOverSegment, TAKASA 0, HOUKOU -1.
  void DottedSegment(int a, int b, float step, int colour);
  // ArcOverSegment from a to b; the label colour CCC1 is the caller's.
  void ArcOver(int a, int b, float height, float side, float step, int colour,
               const std::string& label);
  // A filled sector without a label (border 0), or `count` arcs.
  static AngleStyle Sector(float radius, int fill) {
    AngleStyle s;
    s.count = 0;
    s.radius = radius;
    s.border = 0;
    s.fill = fill;
    return s;
  }
  static AngleStyle Arcs(float count, float radius, int colour) {
    AngleStyle s = Sector(radius, colour);
    s.count = count;
    return s;
  }

  // ---- points ----
  // AX, AY, BX, BY from two slots.
  void SegmentEnds(int a, int b);
  // ZX0..ZY2 from three slots.
  void AnglePoints(int vertex, int p1, int p2);
  // Slot `slot`: LineIntersection of ab and cd; FootOfPerpendicular from c to ab.
  void IntersectionInto(int slot, int a, int b, int c, int d);
  void FootInto(int slot, int a, int b, int c);
  // The point `length` pixels from `slot` at `degrees` anticlockwise from
  // the rightward direction, into (x, y).
  void RayPoint(int slot, float degrees, float length, float& x, float& y);
  // The distance between two slots.
  float Distance(int p, int q);
  // Slot `slot`: the point `radius` pixels from slot `centre` at `radians`
  // anticlockwise on the screen from the rightward direction.
  void TurnedPoint(int slot, int centre, float radians, float radius);
  // R(k + 1), R(k + 2), R(k + 3) from the angle R(k) in degrees: its
  // mirror images 180 - R(k), 180 + R(k), 360 - R(k), the four corners of a strip about a centre.
  void MirroredAngles(int k);

  // Where the last NewLine or TextLine started.
  float lineStartX = 0, lineStartY = 0;
};

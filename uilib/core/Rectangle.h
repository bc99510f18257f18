#pragma once
// The UI library's rectangle: the system RECT with a few operations, passed wherever a RECT is expected.

#include <windows.h>

namespace SkinUI {

class CRectangle : public RECT {
public:
    CRectangle() : RECT{0, 0, 0, 0} {}
    CRectangle(const RECT& rect) : RECT(rect) {}
    CRectangle(LONG leftEdge, LONG topEdge, LONG rightEdge, LONG bottomEdge)
        : RECT{leftEdge, topEdge, rightEdge, bottomEdge} {}

    // Smaller left and top, larger right and bottom of the two; neither rectangle is tested for emptiness.
    void UnionWith(const RECT& other);
    void Offset(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    // Moves left and top to 0, keeping the size.
    void MoveToOrigin() { Offset(-left, -top); }
};

} // namespace SkinUI

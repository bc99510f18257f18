/*
 * Grows the rectangle edge by edge to the bounding box of itself and another RECT.
 */
#include "uilib/core/Rectangle.h"

namespace SkinUI {

void CRectangle::UnionWith(const RECT& other) {
    if (other.left < left)
        left = other.left;
    if (other.top < top)
        top = other.top;
    if (other.right > right)
        right = other.right;
    if (other.bottom > bottom)
        bottom = other.bottom;
}

} // namespace SkinUI

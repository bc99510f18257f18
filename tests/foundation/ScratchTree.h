#pragma once
// A scratch folder whose whole tree (subfolders and read-only files included) goes with it.

#include "tests/foundation/TestSupport.h"

#include "foundation/FileUtil.h"

class ScratchTree : public ScratchFolder {
public:
    ~ScratchTree() { DeletePath(path()); }
};

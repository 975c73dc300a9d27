// SPDX-License-Identifier: GPL-3.0-or-later
// Written by morvanta-make-icon (resources/make_icon.cpp): the 20 x 17 window icon as PNG data.
#include "ui/icon.hpp"

namespace morvanta {

// Holds the icon as one string: adjacent literals are joined, so no line break enters the base64
// text. The extern declaration in the included header gives this const array external linkage;
// without it, icon.cpp could not link to it.
const char kIconPngBase64[] =
    "iVBORw0KGgoAAAANSUhEUgAAABQAAAARCAYAAADdRIy+AAAACXBIWXMAAA7EAAAOxAGVKw4b"
    "AAABVUlEQVQ4jc3Uv0uWURTA8c8TKm1ur5q4BamIIhUihPhKc/JugpSaBNLQ1B9Q4egorjY1"
    "uCiYmxQIBorgDyQwZ4eGHHRKihqe89D1AW1QorOce849z/eec8+5T+aua5Ub14v7B8Bm7GID"
    "X8LXjem/cMZRg6x0hztYxUs8xT6WcAenlwAb8B0taYZV9OAAXXgbmT4KWC/6k/h6dMb6DOuY"
    "KIAZRmPdijY8D3sr9D18wv2IX8TN5ICfaE9LfoYZNIb9GXsYST5awAN8iApWk72vmC+X/DGx"
    "O/DOeZlCC45KsAwVbKbAoTi5CIDtEvANDuVNyxJ/NfT7FNhUypDznX0lv4Ye+biN+TN2L7CC"
    "s7pwVELvh/6FE/kMrkWZ3zAX+08wKW/YMYYLRtGU1/Iu304yGsBsQC+SW1jG48heXZxWw2Ap"
    "eA0PL4GRz18ffhSO8ku5svz/f5vfSng9/m4jQzEAAAAASUVORK5CYII=";

}  // namespace morvanta

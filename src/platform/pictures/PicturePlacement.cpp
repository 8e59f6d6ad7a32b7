#include "PicturePlacement.h"

namespace platform {

namespace {

QSize FitProportionally(int w, int h, int cw, int ch) {
    const double r = double(w) / double(h);
    int width, height;
    if (w > h) {
        width = cw;
        height = int(cw / r);
        if (height > ch) {
            height = ch;
            width = int(ch * r);
        }
    } else {
        width = int(ch * r);
        height = ch;
        if (width > cw) {
            width = cw;
            height = int(cw / r);
        }
    }
    return {width, height};
}

}  // namespace

QSize PlacePicture(int w, int h, int cw, int ch, bool stretch, bool proportional) {
    const bool tooLarge = w > cw || h > ch;
    if (!stretch && !(proportional && tooLarge)) return {w, h};
    if (proportional && w > 0 && h > 0) return FitProportionally(w, h, cw, ch);
    return {cw, ch};
}

}  // namespace platform

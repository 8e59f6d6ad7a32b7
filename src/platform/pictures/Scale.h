#pragma once
// The arithmetic of decoding at a reduced scale. A target is the largest
// size at which the picture can be shown; an invalid or empty target asks
// for the full size. Reducing is never allowed to go below the target (or
// below the picture's own size where that is smaller) in either direction,
// so the one smooth scale that follows only ever shrinks.

#include <QSize>
#include <QtGlobal>

#include <functional>

namespace platform::pictures {

// The smallest N in 1..8 whose N/8 DCT scale of `stored` covers the target.
int ChooseDctScale(QSize stored, QSize target);

// The scale to decode at when n/8 covers the target: libjpeg-turbo's inverse
// DCT is vectorised at 1/8, 2/8, 4/8 and 8/8 only, its 3/8 and 5/8 to 7/8
// plain C and slower than the next vectorised scale up, so those decode at
// 4/8 and 8/8 and the decoded rows are reduced to the target as they come
// (RowReducer). Measured on one core, 6000 x 4000: decode at 4/8 77-80 ms,
// at 3/8 89 ms; at 7/8 187 ms with the smooth scale that followed, at 8/8
// 136 ms.
int FastDctScale(int n);

// The size a picture decoded at `decoded` is reduced to for the target: no
// larger than the target on either side (an empty target asks for no
// reduction).
QSize ReducedSize(QSize decoded, QSize target);

// The size libjpeg gives for `stored` at scale n/8 (rounded up).
QSize DctScaledSize(QSize stored, int n);

// The largest integer k such that averaging k x k blocks of `size` still
// covers the target; 1 when no reduction is possible.
int ChooseBoxFactor(QSize size, QSize target);

// The smallest box factor, from ChooseBoxFactor(size, target) up, whose
// reduced picture (4 bytes a pixel) and the decoder's working memory at
// that factor, workingBytes(k), fit within maxBytes; 0 when none does
// before the picture is a single row or column.
int ChooseBoxFactorWithin(QSize size, QSize target, qint64 maxBytes,
                          const std::function<qint64(int)>& workingBytes);

// The size of `size` reduced by k x k blocks (partial blocks at the edges
// count as whole output pixels).
QSize BoxReducedSize(QSize size, int k);

// The size at which a metafile whose frame is `frame` is rendered: the
// frame itself without a target, otherwise the frame scaled, proportions
// kept, to cover the target; never more than maxPixels in all.
QSize MetafileRenderSize(QSize frame, QSize target, qint64 maxPixels);

}  // namespace platform::pictures

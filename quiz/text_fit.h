#pragma once
// Fits a quiz text to the frame it is seen through: the text wraps at its own size in a column
// the layout sizes to it; once laid out, a text too tall for its frame scrolls there and any
// other fills the frame at the size that fits. The layout it needs, per text: a scroll area
// holding a frame (the viewport) holding a column with a vertical layout group and a size
// fitter, the text alone in the column.

#include <functional>

#include "engine/core/routine.h"
#include "engine/ui/controls.h"
#include "engine/ui/widgets.h"

namespace Zelkora::QuizTextFit {

// Runs over two frames (the layout pass sizes the column in between). `margin` is the room a
// text must leave in its frame not to scroll; `stale` tells that a later fitting or the page's
// going away took over, so the text is left alone.
Engine::Routine Fit(Engine::Ref<Engine::Text> text, float margin, std::function<bool()> stale);

}  // namespace Zelkora::QuizTextFit

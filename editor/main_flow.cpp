/*
 * Builds an Editor on the caller's frame and runs its flow.
 */
#include "editor/main_flow.h"

#include "editor/editor.h"

namespace kazmap::editor {

void MainFlow(platform::Frame& frame) {
  Editor editor(frame);
  editor.MainFlow();
}

}  // namespace kazmap::editor

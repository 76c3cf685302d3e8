// Questions to the user through the host's callback.
#include <ombu/bl_dialog.h>
#include <ombu/bl_debug.h>

namespace ombu {
namespace {
bl_dialog_func_t callback = nullptr;
}
}  // namespace ombu

using namespace ombu;

extern "C" {

BL_EXPORT int bl_dialog_set_callback(bl_dialog_func_t func) {
  callback = func;
  return 1;
}

BL_EXPORT int bl_dialog(int style, const char *msg) {
  if (callback) {
    int answer = callback(style, msg);
    if (answer != -1) {
      return answer;
    }
  }
  bl_msg_printf("%s\n", msg);
  return -1;
}

}  // extern "C"

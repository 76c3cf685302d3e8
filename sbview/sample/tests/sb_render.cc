// sbview_render: loads a scrollbar view plug-in by name, has it draw a
// scrollbar of the given height with the slider at the given place, in its
// default colours, and writes the result as a BMP file.

#include "sb_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Returns the exit status for bad arguments, so main can return the call directly; other failures
// exit with 1.
int usage() {
  std::fprintf(stderr,
               "usage: sbview_render [-s scale] [-p up|down] [-m module] OUTPUT.bmp HEIGHT "
               "SLIDER_Y SLIDER_HEIGHT\n"
               "  HEIGHT 28..4096 pixels; the slider must fit above the buttons;\n"
               "  scale 1..64 (default 8) magnifies each pixel; -p shows a button pressed.\n");
  return 2;
}

// Accepts a decimal number only if it fills the whole string: "12x" fails because parsing stops at
// the x, and an empty string fails too. Values too big for long are clamped by strtol and then
// fall outside the range. *out changes only on success.
bool number(const char *s, long low, long high, long *out) {
  char *end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < low || v > high) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  long scale = 8;
  const char *pressed = nullptr;
  const char *module = "sample";
  int i = 1;
  // Options come in pairs, and i + 1 < argc guarantees that the value exists. With "-s 4 out.bmp
  // 100 10 20", argc is 7 and i stops at 3, leaving the four operands required below.
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    if (std::strcmp(argv[i], "-s") == 0) {
      if (!number(argv[i + 1], 1, 64, &scale)) return usage();
    } else if (std::strcmp(argv[i], "-p") == 0) {
      pressed = argv[i + 1];
      if (std::strcmp(pressed, "up") != 0 && std::strcmp(pressed, "down") != 0) return usage();
    } else if (std::strcmp(argv[i], "-m") == 0) {
      module = argv[i + 1];
    } else {
      return usage();
    }
  }
  if (argc - i != 4) return usage();
  const char *output = argv[i];
  long height, slider_y, slider_height;
  if (!number(argv[i + 1], 28, 4096, &height) || !number(argv[i + 2], 0, 4096, &slider_y) ||
      !number(argv[i + 3], 1, 4096, &slider_height))
    return usage();

  sbhost::plugin plugin;
  if (!plugin.load(module)) {
    std::fprintf(stderr, "sbview_render: cannot load the scrollbar view module \"%s\"\n", module);
    return 1;
  }
  // Stays 1 through the failure branches below, which all fall through to the shared cleanup.
  int status = 1;
  // A throwaway view that is never realized: its width and default colours are needed before the
  // real window can be created.
  ui_scrollbar_view_t *probe = plugin.view_new();
  if (!probe) {
    std::fprintf(stderr, "sbview_render: the module made no view\n");
    plugin.unload();
    return 1;
  }
  unsigned int width, top, bottom, up_height, down_height;
  int up_y, down_y;
  const char *fg_name = nullptr;
  const char *bg_name = nullptr;
  probe->geometry_hints(probe, &width, &top, &bottom, &up_y, &up_height, &down_y, &down_height);
  probe->default_colors(probe, &fg_name, &bg_name);
  probe->delete_view(probe);

  COLORREF fg, bg;
  sbhost::scrollbar bar;
  // With height 100 and a bottom margin of 28, a slider at 60 may be 12 high (60 + 12 = 72) but
  // not 13. The casts keep the comparison signed.
  if (slider_y < static_cast<long>(top) ||
      slider_y + slider_height > height - static_cast<long>(bottom)) {
    std::fprintf(stderr, "sbview_render: the slider must lie within rows %u to %ld\n", top,
                 height - static_cast<long>(bottom) - 1);
    // An argument error, so it gets the same status as usage().
    status = 2;
  } else if (!sbhost::color_by_name(fg_name, &fg) || !sbhost::color_by_name(bg_name, &bg)) {
    std::fprintf(stderr, "sbview_render: unknown default colours \"%s\", \"%s\"\n",
                 fg_name ? fg_name : "", bg_name ? bg_name : "");
  } else if (!bar.open(plugin, static_cast<int>(width), static_cast<int>(height), bg, fg, fg)) {
    std::fprintf(stderr, "sbview_render: cannot create the scrollbar window\n");
  } else if (!sbhost::render(bar, fg, bg, static_cast<int>(slider_y),
                             static_cast<unsigned int>(slider_height),
                             pressed && std::strcmp(pressed, "up") == 0,
                             pressed && std::strcmp(pressed, "down") == 0)) {
    std::fprintf(stderr, "sbview_render: drawing failed\n");
  } else if (!sbhost::write_bmp(output, bar.dc, bar.width, bar.height, static_cast<int>(scale))) {
    std::fprintf(stderr, "sbview_render: cannot write %s\n", output);
  } else {
    std::printf(
        "%s: %u x %ld scrollbar (shown %ld times larger), slider at rows %ld to %ld, "
        "colours %s on %s%s%s\n",
        output, width, height, scale, slider_y, slider_y + slider_height - 1, fg_name, bg_name,
        pressed ? ", pressed button: " : "", pressed ? pressed : "");
    status = 0;
  }
  // The bar must close before the module is unloaded, since deleting its view runs module code. If
  // open() was never reached, close() finds only null members and does nothing.
  bar.close();
  plugin.unload();
  return status;
}

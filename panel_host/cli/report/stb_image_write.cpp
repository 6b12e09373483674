// stb_image_write's implementation (Debian's libstb-dev), compiled here
// alone so that its own warnings can be silenced for this file only
// (panel_host/CMakeLists.txt). png_file.cpp uses its zlib stream; panelhost
// writes its files itself, so stb's own file writing is left out.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

// JPEG fixtures written with libjpeg itself, for what Pillow cannot write: arithmetic coding,
// scan scripts of our choosing and restart intervals.
#pragma once

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace jpegencode {

struct Options {
  bool arithmetic = false;
  bool progressive = false;           // libjpeg's usual progression
  std::vector<jpeg_scan_info> scans;  // or these scans
  bool fullChroma = false;            // no subsampling of the colour components
  unsigned restartRows = 0;           // a restart interval of that many rows of blocks
  int quality = 90;
};

// A picture of width x height with `components` (1 or 3) samples per pixel, top row first.
struct Picture {
  int width = 0, height = 0, components = 3;
  std::vector<unsigned char> samples;
};

namespace detail {
struct Err {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
[[noreturn]] inline void Jump(j_common_ptr c) {
  std::longjmp(reinterpret_cast<Err*>(c->err)->jump, 1);
}

// No C++ objects in this frame: the error jump may leave it.
inline bool Encode(const Picture* p, const Options* o, unsigned char** out, unsigned long* size) {
  jpeg_compress_struct c;
  Err err;
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = Jump;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&c);
    return false;
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, out, size);
  c.image_width = JDIMENSION(p->width);
  c.image_height = JDIMENSION(p->height);
  c.input_components = p->components;
  c.in_color_space = p->components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, o->quality, TRUE);
  if (o->fullChroma)
    for (int i = 0; i < c.num_components; ++i)
      c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  c.arith_code = o->arithmetic ? TRUE : FALSE;
  c.restart_in_rows = int(o->restartRows);
  if (o->progressive) jpeg_simple_progression(&c);
  if (!o->scans.empty()) {
    c.scan_info = o->scans.data();
    c.num_scans = int(o->scans.size());
  }
  jpeg_start_compress(&c, TRUE);
  const std::size_t stride = std::size_t(p->width) * std::size_t(p->components);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(p->samples.data()) + stride * c.next_scanline;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return true;
}
}  // namespace detail

// The file's bytes; empty when libjpeg refuses the options.
inline std::vector<unsigned char> Encode(const Picture& picture, const Options& options) {
  unsigned char* out = nullptr;
  unsigned long size = 0;
  std::vector<unsigned char> file;
  if (detail::Encode(&picture, &options, &out, &size)) file.assign(out, out + size);
  std::free(out);
  return file;
}

}  // namespace jpegencode

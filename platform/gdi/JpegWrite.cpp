/*
 * Encodes pictures as JPEG with libjpeg: rows of 24-bit BGR pixels, top row first, go into a
 * malloc'd buffer that grows by doubling, then into a vector or a file. SaveJpegFile gathers the
 * rows, either pointing at a 24-bit bitmap's own rows or converting other depths through each
 * pixel's colour. EncodeJpegBgr runs EncodeToMemory and copies the buffer out. Any libjpeg error
 * longjmps back to EncodeToMemory's setjmp, which destroys the compressor and frees the buffer.
 */
#include "platform/gdi/JpegWrite.h"

// clang-format off
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
// clang-format on

#include "platform/gdi/Graphics.h"
#include "platform/sys/SafeFile.h"

namespace {

// pub comes first so that cinfo->err, which points at pub, casts back to the whole record.
struct ErrorJump {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// libjpeg's own error exit ends the process; ours returns to the encoder.
[[noreturn]] void JumpOnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}

// Drops libjpeg's warnings and trace messages instead of printing them.
void Silent(j_common_ptr) {}

// A growing malloc'd buffer; libjpeg's own memory destination cannot be freed after an error.
struct MemoryDest {
  // pub comes first so that cinfo->dest casts back to the whole record.
  jpeg_destination_mgr pub;
  unsigned char* data;
  std::size_t capacity;
  std::size_t used;
};

constexpr std::size_t kFirstBlock = 1 << 16;

void InitDest(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<MemoryDest*>(cinfo->dest);
  d->data = static_cast<unsigned char*>(std::malloc(kFirstBlock));
  // error_exit is JumpOnError here, so this call does not return.
  if (!d->data) cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
  d->capacity = kFirstBlock;
  d->pub.next_output_byte = d->data;
  d->pub.free_in_buffer = d->capacity;
}

boolean GrowDest(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<MemoryDest*>(cinfo->dest);
  // Called only when the buffer is full, so the free part starts at the old capacity and is as
  // long as it: a full 65536-byte buffer becomes 131072 bytes, with writing resuming at byte
  // 65536.
  void* grown = std::realloc(d->data, d->capacity * 2);
  // On failure the old block stays in d->data, and the setjmp branch frees it.
  if (!grown) cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
  d->data = static_cast<unsigned char*>(grown);
  d->pub.next_output_byte = d->data + d->capacity;
  d->pub.free_in_buffer = d->capacity;
  d->capacity *= 2;
  return TRUE;
}

void TermDest(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<MemoryDest*>(cinfo->dest);
  // Bytes written: a capacity of 131072 with 1000 bytes free gives 130072.
  d->used = d->capacity - d->pub.free_in_buffer;
}

// Plain C frame: nothing here has a destructor, so the jump back from libjpeg skips none.
// On success dest->data is a malloc'd buffer the caller frees.
bool EncodeToMemory(const BYTE* const* rows, int width, int height, int quality, MemoryDest* dest) {
  jpeg_compress_struct cinfo;
  ErrorJump err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JumpOnError;
  err.pub.output_message = Silent;
  dest->data = nullptr;
  dest->capacity = dest->used = 0;
  dest->pub.init_destination = InitDest;
  dest->pub.empty_output_buffer = GrowDest;
  dest->pub.term_destination = TermDest;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(dest->data);
    dest->data = nullptr;
    return false;
  }
  jpeg_create_compress(&cinfo);
  cinfo.dest = &dest->pub;
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  // TRUE keeps quantization table entries within baseline's 8-bit range.
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg's row type is not const, but compression only reads the row.
    JSAMPROW row = const_cast<JSAMPROW>(rows[cinfo.next_scanline]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool EncodeJpegBgr(const BYTE* const* rows, int width, int height, int quality,
                   std::vector<BYTE>& out) {
  out.clear();
  // An empty picture is refused before libjpeg is involved.
  if (width <= 0 || height <= 0) return false;
  MemoryDest dest;
  if (!EncodeToMemory(rows, width, height, quality, &dest)) return false;
  out.assign(dest.data, dest.data + dest.used);
  std::free(dest.data);
  return true;
}

bool SaveJpegFile(const TBitmap& bitmap, const std::string& path, int quality) {
  if (bitmap.Empty()) return false;
  const int w = bitmap.Width(), h = bitmap.Height();
  std::vector<const BYTE*> rows(std::size_t(h), nullptr);
  std::vector<BYTE> converted;
  const DibSection& d = *bitmap.Handle();
  if (d.bitCount == 24) {
    // ScanLine counts rows from the top, which is the order the encoder takes them in.
    for (int y = 0; y < h; ++y) rows[std::size_t(y)] = bitmap.ScanLine(y);
  } else {
    // Other depths go through their colours, as a 24-bit copy would show them.
    const std::size_t stride = std::size_t(w) * 3;
    converted.resize(stride * std::size_t(h));
    for (int y = 0; y < h; ++y) {
      BYTE* out = converted.data() + stride * std::size_t(y);
      const BYTE* in = d.Row(y);
      for (int x = 0; x < w; ++x) {
        const TColor c = d.GetInRow(in, x);
        // Bytes are written blue, green, red to match JCS_EXT_BGR.
        out[3 * x] = BYTE(GetBValue(c));
        out[3 * x + 1] = BYTE(GetGValue(c));
        out[3 * x + 2] = BYTE(GetRValue(c));
      }
      rows[std::size_t(y)] = out;
    }
  }
  std::vector<BYTE> jpeg;
  if (!EncodeJpegBgr(rows.data(), w, h, quality, jpeg)) return false;
  TSafeFile file;
  // The short-circuit stops at the first failing step and returns false.
  return file.Open(path) && file.Write(jpeg.data(), jpeg.size()) && file.Commit();
}

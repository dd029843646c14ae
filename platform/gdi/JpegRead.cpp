#include "platform/gdi/JpegRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// libjpeg's headers need FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/gdi/Graphics.h"

namespace {

// Beyond this a picture is refused before anything is allocated for it.
constexpr std::int64_t kMaxJpegPixels = std::int64_t(1) << 28;
constexpr std::int64_t kMaxJpegFileBytes = std::int64_t(1) << 30;

// Everything libjpeg touches, in one plain record: libjpeg leaves its calls by longjmp, so no
// object with a destructor may live in the frames it jumps over.
struct JpegJob {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool created;
  bool truncated;
  bool cmyk;
  bool adobe;  // Adobe CMYK is stored inverted
};

void ErrorExit(j_common_ptr cinfo) {
  JpegJob* job = reinterpret_cast<JpegJob*>(cinfo->client_data);
  (*cinfo->err->format_message)(cinfo, job->message);
  std::longjmp(job->jump, 1);
}

// Warnings of damaged entropy data are common in camera files and harmless; a file that ends
// early is not a whole picture.
void EmitMessage(j_common_ptr cinfo, int level) {
  JpegJob* job = reinterpret_cast<JpegJob*>(cinfo->client_data);
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) job->truncated = true;
}

// Reads the headers and starts the decompression. Plain C from here to FinishJob.
bool StartJob(JpegJob* job, const BYTE* data, std::size_t size, bool start) {
  job->cinfo.err = jpeg_std_error(&job->err);
  job->err.error_exit = ErrorExit;
  job->err.emit_message = EmitMessage;
  job->cinfo.client_data = job;
  if (setjmp(job->jump)) return false;
  jpeg_create_decompress(&job->cinfo);
  job->created = true;
  jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&job->cinfo, JPEG_APP0 + 14, 0);
  jpeg_read_header(&job->cinfo, TRUE);
  const J_COLOR_SPACE in = job->cinfo.jpeg_color_space;
  job->cmyk = in == JCS_CMYK || in == JCS_YCCK;
  job->adobe = job->cinfo.saw_Adobe_marker != 0;
  job->cinfo.out_color_space = job->cmyk ? JCS_CMYK : JCS_EXT_BGR;
  if (!start) return true;
  if (job->cinfo.image_width * std::uint64_t(job->cinfo.image_height) > kMaxJpegPixels ||
      job->cinfo.image_width > kMaxDibSide || job->cinfo.image_height > kMaxDibSide)
    return true;  // the caller refuses it before anything is allocated
  jpeg_start_decompress(&job->cinfo);
  return true;
}

void CmykToBgr(const JSAMPLE* in, BYTE* out, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
    int c = in[0], m = in[1], y = in[2], k = in[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // Here 255 means no ink: each channel is what its ink and the black leave of the light.
    out[0] = BYTE((y * k + 127) / 255);
    out[1] = BYTE((m * k + 127) / 255);
    out[2] = BYTE((c * k + 127) / 255);
  }
}

// Decodes every row: row y of the picture goes to first + y * step. cmykRow has room for one
// row of four samples when the picture is CMYK.
bool ReadRows(JpegJob* job, BYTE* first, std::ptrdiff_t step, JSAMPLE* cmykRow) {
  if (setjmp(job->jump)) return false;
  j_decompress_ptr cinfo = &job->cinfo;
  while (cinfo->output_scanline < cinfo->output_height) {
    BYTE* target = first + std::ptrdiff_t(cinfo->output_scanline) * step;
    if (job->cmyk) {
      JSAMPROW row = cmykRow;
      if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
      CmykToBgr(cmykRow, target, cinfo->output_width, job->adobe);
      continue;
    }
    JSAMPROW rows[16];
    JDIMENSION count = cinfo->rec_outbuf_height;
    if (count > 16) count = 16;
    if (count > cinfo->output_height - cinfo->output_scanline)
      count = cinfo->output_height - cinfo->output_scanline;
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = target + std::ptrdiff_t(i) * step;
    if (jpeg_read_scanlines(cinfo, rows, count) == 0) return false;
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

void FinishJob(JpegJob* job) {
  if (job->created) jpeg_destroy_decompress(&job->cinfo);
  job->created = false;
}

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = "JPEG image is not valid: " + why;
  return false;
}

// libjpeg's own sentence, with a full stop.
std::string Sentence(const char* text) {
  std::string s = text;
  if (!s.empty() && s.back() != '.') s += '.';
  return s;
}

struct JobDeleter {
  void operator()(JpegJob* job) const {
    FinishJob(job);
    delete job;
  }
};
using JobPtr = std::unique_ptr<JpegJob, JobDeleter>;

}  // namespace

bool ReadJpegSize(const BYTE* data, std::size_t size, int& width, int& height, std::string* error) {
  if (!data || size == 0) return Fail(error, "the file is empty.");
  const JobPtr job(new JpegJob());
  if (!StartJob(job.get(), data, size, false)) return Fail(error, Sentence(job->message));
  width = int(job->cinfo.image_width);
  height = int(job->cinfo.image_height);
  return true;
}

bool LoadJpegFromMemory(const BYTE* data, std::size_t size, TBitmap& bitmap, std::string* error) {
  if (!data || size == 0) return Fail(error, "the file is empty.");
  try {
    const JobPtr owner(new JpegJob());
    JpegJob* job = owner.get();
    if (!StartJob(job, data, size, true)) return Fail(error, Sentence(job->message));
    const std::int64_t w = job->cinfo.image_width, h = job->cinfo.image_height;
    if (w > kMaxDibSide || h > kMaxDibSide || w * h > kMaxJpegPixels)
      return Fail(error, "the picture is too large (" + std::to_string(w) + " x " +
                             std::to_string(h) + ").");
    HBITMAP dib = NewDibSection(int(w), int(h), 24);
    if (!dib) return Fail(error, "the picture is too large.");
    std::vector<JSAMPLE> cmykRow(job->cmyk ? std::size_t(w) * 4 : 0);
    // Rows are stored bottom-up: picture row y + 1 lies one stride below row y.
    if (!ReadRows(job, dib->Row(0), -std::ptrdiff_t(dib->stride), cmykRow.data()))
      return Fail(error, Sentence(job->message[0] ? job->message : "the data is damaged"));
    if (job->truncated) return Fail(error, "the file is cut short.");
    bitmap.SetHandle(std::move(dib));
  } catch (const std::bad_alloc&) {
    return Fail(error, "there is not enough memory for the picture.");
  }
  if (error) error->clear();
  return true;
}

bool LoadJpegFromFile(const std::string& path, TBitmap& bitmap, std::string* error) {
  // Not blocking: opening a pipe or device would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const std::string why = fd < 0 ? std::strerror(errno) : "It is not a regular file.";
    if (fd >= 0) ::close(fd);
    if (error) *error = "Cannot open file \"" + path + "\". " + why;
    return false;
  }
  if (st.st_size > kMaxJpegFileBytes) {
    ::close(fd);
    return Fail(error, "the file is too large.");
  }
  std::vector<BYTE> data;
  try {
    data.resize(std::size_t(st.st_size));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return Fail(error, "there is not enough memory for the file.");
  }
  std::size_t got = 0;
  while (got < data.size()) {
    const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  if (got != data.size()) {
    if (error) *error = "Cannot read file \"" + path + "\".";
    return false;
  }
  return LoadJpegFromMemory(data.data(), data.size(), bitmap, error);
}

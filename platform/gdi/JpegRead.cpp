#include "platform/gdi/JpegRead.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// libjpeg's headers need FILE and size_t declared first.
#include <jpeglib.h>
// After jpeglib.h, whose configuration decides which of the decoder's messages it names.
#include <jerror.h>

#include "platform/gdi/Graphics.h"
#include "platform/gdi/PictureFile.h"

namespace {

// libjpeg's own memory (the coefficients of a progressive picture, two bytes each): 256 MB holds
// those of 44 million pixels at full colour resolution, 89 million at the usual subsampling.
constexpr long kMaxJpegWorkBytes = 256L << 20;
// Real files have a few dozen scans at most; every scan costs a pass over the picture.
constexpr int kMaxJpegScans = 300;
// The scans may together take this many passes over the picture's blocks, where a pass is what
// a one-scan picture takes: libjpeg's usual progression takes three, one with three steps of
// successive approximation four and a half. Scans that repeat one another pass it soon.
constexpr int kMaxJpegPasses = 6;
// What a scan costs for each block it covers: four for the block (what a scan of one coefficient
// takes beside a one-scan decoding) and one for each coefficient it codes.
constexpr int kScanBlockWork = 4;
constexpr int kBlockPassWork = kScanBlockWork + DCTSIZE2;

// Why a decoding stopped, beyond libjpeg's own errors.
enum class Stop { kNone, kDamaged, kTooManyScans, kTooMuchWork };

// Everything libjpeg touches, in one plain record: libjpeg leaves its calls by longjmp, so no
// object with a destructor may live in the frames it jumps over.
struct JpegJob {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool created;
  bool cmyk;
  bool adobe;  // Adobe CMYK is stored inverted
  Stop stop;
  int damage;  // the warning that stopped it
  int lastScan;
  std::int64_t scanWork;  // of the scans begun, in coefficients and blocks (kScanBlockWork)
  std::int64_t maxWork;   // kMaxJpegPasses passes over the picture's blocks
};

void ErrorExit(j_common_ptr cinfo) {
  JpegJob* job = reinterpret_cast<JpegJob*>(cinfo->client_data);
  (*cinfo->err->format_message)(cinfo, job->message);
  std::longjmp(job->jump, 1);
}

// A warning about the picture's data refuses the file. libjpeg warns where the data is not what it
// decodes (data that ends before the picture does, bytes it must skip, codes no table holds) and
// goes on with a guess, grey or zeros, that is not the file's picture. A newer JFIF revision or an
// unknown Adobe transform code says nothing about the data: it is decoded as it stands.
void EmitMessage(j_common_ptr cinfo, int level) {
  const int code = cinfo->err->msg_code;
  if (level >= 0 || code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) return;
  JpegJob* job = reinterpret_cast<JpegJob*>(cinfo->client_data);
  job->stop = Stop::kDamaged;
  job->damage = code;
  ErrorExit(cinfo);
}

void Halt(JpegJob* job, Stop why) {
  job->stop = why;
  job->message[0] = 0;
  std::longjmp(job->jump, 1);
}

// Called between rows of every scan: each new scan is counted, with the work it takes.
void Progress(j_common_ptr common) {
  JpegJob* job = reinterpret_cast<JpegJob*>(common->client_data);
  const j_decompress_ptr cinfo = &job->cinfo;
  if (cinfo->input_scan_number == job->lastScan) return;
  job->lastScan = cinfo->input_scan_number;
  const int coefficients = cinfo->progressive_mode ? cinfo->Se - cinfo->Ss + 1 : DCTSIZE2;
  for (int i = 0; i < cinfo->comps_in_scan; ++i)
    job->scanWork += std::int64_t(cinfo->cur_comp_info[i]->width_in_blocks) *
                     cinfo->cur_comp_info[i]->height_in_blocks * (kScanBlockWork + coefficients);
  if (cinfo->input_scan_number > kMaxJpegScans) Halt(job, Stop::kTooManyScans);
  if (job->scanWork > job->maxWork) Halt(job, Stop::kTooMuchWork);
}

bool TooLarge(const jpeg_decompress_struct& cinfo) {
  return cinfo.image_width * std::uint64_t(cinfo.image_height) > std::uint64_t(kMaxPicturePixels) ||
         cinfo.image_width > kMaxDibSide || cinfo.image_height > kMaxDibSide;
}

// Whether the file is long enough for the first scan of a sequential Huffman-coded picture:
// each block of it takes at least two bits, one for its DC and one for its end.
bool HoldsFirstScan(const jpeg_decompress_struct& cinfo, std::size_t size) {
  if (cinfo.progressive_mode || cinfo.arith_code) return true;
  std::uint64_t blocks = 0;
  for (int i = 0; i < cinfo.comps_in_scan; ++i)
    blocks += std::uint64_t(cinfo.cur_comp_info[i]->width_in_blocks) *
              cinfo.cur_comp_info[i]->height_in_blocks;
  return std::uint64_t(size) * 4 >= blocks;
}

// Reads the headers and, when start is set and the picture passes the checks above, starts the
// decompression. Plain C from here to FinishJob.
bool StartJob(JpegJob* job, const BYTE* data, std::size_t size, bool start) {
  job->cinfo.err = jpeg_std_error(&job->err);
  job->err.error_exit = ErrorExit;
  job->err.emit_message = EmitMessage;
  job->cinfo.client_data = job;
  job->lastScan = -1;
  if (setjmp(job->jump)) return false;
  jpeg_create_decompress(&job->cinfo);
  job->created = true;
  job->cinfo.mem->max_memory_to_use = kMaxJpegWorkBytes;
  job->progress.progress_monitor = Progress;
  job->cinfo.progress = &job->progress;
  jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&job->cinfo, JPEG_APP0 + 14, 0);
  jpeg_read_header(&job->cinfo, TRUE);
  std::int64_t blocks = 0;
  for (int i = 0; i < job->cinfo.num_components; ++i)
    blocks += std::int64_t(job->cinfo.comp_info[i].width_in_blocks) *
              job->cinfo.comp_info[i].height_in_blocks;
  job->maxWork = blocks * kBlockPassWork * kMaxJpegPasses;
  const J_COLOR_SPACE in = job->cinfo.jpeg_color_space;
  job->cmyk = in == JCS_CMYK || in == JCS_YCCK;
  job->adobe = job->cinfo.saw_Adobe_marker != 0;
  job->cinfo.out_color_space = job->cmyk ? JCS_CMYK : JCS_EXT_BGR;
  // The caller refuses these before anything is allocated for them.
  if (!start || TooLarge(job->cinfo) || !HoldsFirstScan(job->cinfo, size)) return true;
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

// Reads a one-scan picture's data through, decoding no more pixels than one row, so that damage
// shows before the picture is allocated. row has room for one row.
bool ReadThrough(JpegJob* job, JSAMPLE* row) {
  if (setjmp(job->jump)) return false;
  j_decompress_ptr cinfo = &job->cinfo;
  jpeg_skip_scanlines(cinfo, cinfo->output_height - 1);
  JSAMPROW rows[1] = {row};
  return jpeg_read_scanlines(cinfo, rows, 1) == 1;
}

void FinishJob(JpegJob* job) {
  if (job->created) jpeg_destroy_decompress(&job->cinfo);
  job->created = false;
}

const char* const kInvalid = "JPEG image is not valid: ";

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = kInvalid + why;
  return false;
}

// libjpeg's own sentence, with a full stop.
std::string Sentence(const char* text) {
  std::string s = text;
  if (!s.empty() && s.back() != '.') s += '.';
  return s;
}

// Why a job failed: ours for the limits, libjpeg's words for its own errors.
std::string Reason(const JpegJob& job) {
  switch (job.stop) {
    case Stop::kDamaged:
      return job.damage == JWRN_JPEG_EOF ? "the file is cut short." : Sentence(job.message);
    case Stop::kTooManyScans:
      return "the file has more than " + std::to_string(kMaxJpegScans) + " scans.";
    case Stop::kTooMuchWork:
      return "its scans take too long to decode for a picture of its size.";
    case Stop::kNone:
      break;
  }
  if (job.err.msg_code == JERR_NO_BACKING_STORE)
    return "decoding it needs more than " + std::to_string(kMaxJpegWorkBytes >> 20) +
           " MB of memory.";
  if (job.err.msg_code == JERR_OUT_OF_MEMORY) return "there is not enough memory for the picture.";
  return Sentence(job.message[0] ? job.message : "the data is damaged");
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
  if (!StartJob(job.get(), data, size, false)) return Fail(error, Reason(*job));
  width = int(job->cinfo.image_width);
  height = int(job->cinfo.image_height);
  return true;
}

bool LoadJpegFromMemory(const BYTE* data, std::size_t size, TBitmap& bitmap, std::string* error) {
  if (!data || size == 0) return Fail(error, "the file is empty.");
  try {
    JobPtr owner(new JpegJob());
    JpegJob* job = owner.get();
    if (!StartJob(job, data, size, true)) return Fail(error, Reason(*job));
    const std::int64_t w = job->cinfo.image_width, h = job->cinfo.image_height;
    const std::string pixels = std::to_string(w) + " x " + std::to_string(h) + " pixels";
    if (TooLarge(job->cinfo)) return Fail(error, "the picture is too large (" + pixels + ").");
    if (!HoldsFirstScan(job->cinfo, size))
      return Fail(error, "the file is cut short: " + std::to_string(size) +
                             " bytes cannot hold a picture of " + pixels + ".");
    // A picture of many scans was read whole by the start; a large one of one scan is read
    // through once first, so that a damaged file never costs the memory of its claim.
    if (!jpeg_has_multiple_scans(&job->cinfo) && w * h * 3 > kMaxJpegWorkBytes) {
      std::vector<JSAMPLE> row(std::size_t(w) * 4);
      if (!ReadThrough(job, row.data())) return Fail(error, Reason(*job));
      owner.reset(new JpegJob());
      job = owner.get();
      if (!StartJob(job, data, size, true)) return Fail(error, Reason(*job));
    }
    HBITMAP dib = NewDibSection(int(w), int(h), 24);
    if (!dib) return Fail(error, "the picture is too large.");
    std::vector<JSAMPLE> cmykRow(job->cmyk ? std::size_t(w) * 4 : 0);
    // Rows are stored bottom-up: picture row y + 1 lies one stride below row y.
    if (!ReadRows(job, dib->Row(0), -std::ptrdiff_t(dib->stride), cmykRow.data()))
      return Fail(error, Reason(*job));
    bitmap.SetHandle(std::move(dib));
  } catch (const std::bad_alloc&) {
    return Fail(error, "there is not enough memory for the picture.");
  }
  if (error) error->clear();
  return true;
}

bool LoadJpegFromFile(const std::string& path, TBitmap& bitmap, std::string* error) {
  static const BYTE kSignature[] = {0xFF, 0xD8};
  TPictureFile file;
  std::vector<BYTE> data;
  if (!file.Open(path, error)) return false;
  const TPictureFile::Result read = file.ReadRest(data, kSignature, sizeof kSignature);
  file.Close();
  if (read != TPictureFile::kRead) {
    if (error) *error = file.Why(read, kInvalid);
    return false;
  }
  return LoadJpegFromMemory(data.data(), data.size(), bitmap, error);
}

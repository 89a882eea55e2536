/*
 * Turns a base64 JPEG picture of a page into a top-down BGRA pixel frame, and paints such a frame
 * into a window's device context. DecodePageFrame base64-decodes the text, hands the bytes to a
 * libjpeg decoder whose fatal errors jump back instead of exiting, and stamps the arrival tick.
 * PaintPageFrame copies the pixels unscaled to the top-left corner and whitens whatever the frame
 * does not cover.
 */
#include "standin/page_frame.h"

#include <wincrypt.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace standin {

namespace {

// libjpeg's fatal errors jump back to the decoder: no C++ exception may cross its frames.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
// cinfo->err points at the first member of JpegError, so the cast recovers the jump buffer.
void JpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void JpegSilence(j_common_ptr) {}

// Caps each side before pixel memory is allocated: at most 8192 x 8192, 67,108,864 pixels.
constexpr unsigned kMaxSide = 8192;

bool Decode(const std::vector<unsigned char>& data, PageFrame& out) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  // Zeroed so the destroy in the jump branch meets a defined struct even if the error strikes
  // before creation finishes.
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.output_message = JpegSilence;
  // Each later libjpeg error resumes here, and the decoder is torn down before answering false.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  // A bad header, a zero side or a side over kMaxSide is refused before decoding.
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width == 0 || cinfo.image_height == 0 ||
      cinfo.image_width > kMaxSide || cinfo.image_height > kMaxSide) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // libjpeg-turbo's BGRA output writes 4 bytes per pixel, the layout the DIB in PaintPageFrame
  // reads; the fast DCT trades accuracy for speed.
  cinfo.out_color_space = JCS_EXT_BGRA;
  cinfo.dct_method = JDCT_IFAST;
  jpeg_start_decompress(&cinfo);
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.bgra.resize(static_cast<size_t>(out.width) * out.height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&out.bgra[static_cast<size_t>(cinfo.output_scanline) * out.width]);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

std::shared_ptr<const PageFrame> DecodePageFrame(const std::string& base64_jpeg) {
  DWORD size = 0;
  // With a null buffer the first call only measures; empty text or a failed or zero measurement
  // answers null.
  if (base64_jpeg.empty() ||
      !CryptStringToBinaryA(base64_jpeg.data(), static_cast<DWORD>(base64_jpeg.size()), CRYPT_STRING_BASE64, nullptr,
                            &size, nullptr, nullptr) ||
      size == 0)
    return nullptr;
  std::vector<unsigned char> data(size);
  if (!CryptStringToBinaryA(base64_jpeg.data(), static_cast<DWORD>(base64_jpeg.size()), CRYPT_STRING_BASE64,
                            data.data(), &size, nullptr, nullptr))
    return nullptr;
  // The second call sets size to the bytes actually written.
  data.resize(size);
  auto frame = std::make_shared<PageFrame>();
  if (!Decode(data, *frame)) return nullptr;
  frame->arrived = GetTickCount();
  return frame;
}

void PaintPageFrame(HDC dc, const RECT& client, const PageFrame& frame) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = frame.width;
  bi.bmiHeader.biHeight = -frame.height;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, frame.width, frame.height, 0, 0, 0, frame.height, frame.bgra.data(), &bi,
                    DIB_RGB_COLORS);
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // client.right and client.bottom are used as width and height. A 1000x800 client and 800x600
  // frame whiten x 800–1000 over the full height, then x 0–800 below row 600.
  if (client.right > frame.width) {
    RECT r{frame.width, 0, client.right, client.bottom};
    FillRect(dc, &r, white);
  }
  if (client.bottom > frame.height) {
    RECT r{0, frame.height, std::min<LONG>(client.right, frame.width), client.bottom};
    FillRect(dc, &r, white);
  }
}

}  // namespace standin

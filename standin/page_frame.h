// A real page's picture as the browser window shows it: one of Chromium's screencast frames (a JPEG, base64 in
// the protocol), decoded into rows of 32-bit BGRA pixels, top row first, ready for SetDIBitsToDevice.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace standin {

struct PageFrame {
  int width = 0, height = 0;
  std::vector<uint32_t> bgra;
  DWORD arrived = 0;  // GetTickCount when it was decoded
};

// The frame of a base64 JPEG; null when it does not decode.
std::shared_ptr<const PageFrame> DecodePageFrame(const std::string& base64_jpeg);

// Paints `frame` at the window's top left; what it does not cover is white.
void PaintPageFrame(HDC dc, const RECT& client, const PageFrame& frame);

}  // namespace standin

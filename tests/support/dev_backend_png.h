#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace testsupport {

struct DevRgb {
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
};

// An RGB PNG written by hand (stored deflate blocks), so the development
// backend serves pictures without an image library.
std::string devPng(std::uint32_t width, std::uint32_t height, const std::function<DevRgb(std::uint32_t x, std::uint32_t y)>& pixel);

} // namespace testsupport

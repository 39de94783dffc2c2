#pragma once

namespace vantorix {

// The two files written into the working folder at every start.
extern const char* const p_Pic_base64;  // "_pic.png"
extern const char* const p_Icon_base64; // "_icon.ico"

} // namespace vantorix

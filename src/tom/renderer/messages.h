// The renderer's message texts, shared by every build of the renderer.
#pragma once

#include <array>

namespace op::text {

// Sent, and nothing drawn, when VMODE bits 2-1 give format 2 or 4; format 0 is converted from CrY
// and 6 copied.
inline constexpr char linebuffers[] = "OP linebuffers not CRY or RGB16\n";
inline constexpr char vmode[] = "OP vmode\n";
// Sent when VP is even; the picture is still drawn.
inline constexpr char interlaced[] = "Interlaced modes\n";
inline constexpr char list_not_in_ram[] = "OP object list not in RAM\n";
inline constexpr char reserved_bits[] = "OP reserved bits\n";
inline constexpr char branch_on_flag[] = "OP branch on OP flag\n";
inline constexpr char first_pixel[] = "OP 1stpix\n";
inline constexpr char rmw_depth[] = "OP RMW case 0\n";
inline constexpr char hflip[] = "OP h-flip\n";
inline constexpr char phrase_offset[] = "OP phraseoffset\n";
inline constexpr char source_not_in_ram[] = "OP source not in RAM\n";
inline constexpr char bit_depth[] = "OP bitdepth\n";
inline constexpr char scale_first_pixel[] = "OP scale 1stpix\n";
inline constexpr char scale_rmw[] = "OP scale RMW\n";
inline constexpr char scale_pitch[] = "OP scale P\n";
inline constexpr char scale_depth[] = "OP scale not 16-bit\n";
inline constexpr char unknown_object[] = "OP unknown object\n";
// Sent when one line's walk reaches max_work_per_line, which ends the picture.
inline constexpr char list_loop[] = "OP object list loop\n";
// Sent for a scaled object whose remainder is below 32 while VSCALE is zero, where the vertical
// step loop could never end.
inline constexpr char scale_vscale_zero[] = "OP scale vscale 0\n";

// Each text above once; a text added above stays out of this list until it is added here and the
// size is raised.
inline constexpr std::array<const char*, 19> all = {
    linebuffers, vmode,           interlaced,        list_not_in_ram, reserved_bits, branch_on_flag,
    first_pixel, rmw_depth,       hflip,             phrase_offset,   source_not_in_ram, bit_depth,
    scale_first_pixel, scale_rmw, scale_pitch,       scale_depth,     unknown_object, list_loop, scale_vscale_zero,
};

}  // namespace op::text

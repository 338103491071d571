#pragma once
// The tool's own version, as the window's tool-version label and the trace header show it.

inline constexpr char TOOL_VERSION[] = "1.01.03";
inline constexpr char TOOL_DATE[] = "20090324";

#pragma once

#include <cstdint>
#include <string>

class WindowPort;

// Created by OnBurnFile once an image has been accepted; never freed while the program runs.
struct DownloadJob {
    WindowPort* hNotifyWnd = nullptr;  // target of the worker messages
    std::string strImagePath;          // the accepted image
    int32_t nDownloadMode = 1;         // 0 "UART", 1 "USB"; read by no one
};

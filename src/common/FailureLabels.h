#pragma once
// What the main label says once a failure has been found, set before the failure's box comes:
// what happened, and what to do next. The bar stays as it was drawn.

// The image check rejected the file, or no file was given.
inline constexpr char kLabelImageRejected[] =
    "升级失败，升级文件有误\r\n请换用完好的升级文件后重新运行本工具";
inline constexpr char kLabelNoImage[] =
    "升级失败，没有指定升级文件\r\n请指定升级文件后重新运行本工具";
// The date question was declined: the file is intact, only built before 2005-06-20.
inline constexpr char kLabelDateDeclined[] =
    "升级已取消，升级文件早于2005年6月20日\r\n请换用新的升级文件，或在提示中选确定";
// The card's version could not be read, or has no configuration of this tool.
inline constexpr char kLabelVersionUnreadable[] =
    "升级失败，无法读取数据卡的版本号\r\n请重新插拔数据卡后重新运行本工具";
inline constexpr char kLabelVersionUnsupported[] =
    "升级失败，数据卡的版本号不匹配\r\n请换用与该版本相符的升级工具及文件";
// The download port could not be opened, or went away before the download.
inline constexpr char kLabelOpenFailed[] =
    "升级失败，无法打开下载端口\r\n请重新插拔数据卡后重新运行本工具";
// The card stopped answering, or answered what it should not.
inline constexpr char kLabelLinkFailed[] =
    "升级失败，数据卡无应答\r\n请重新插拔数据卡后重新运行本工具";
// The card reported an error, during the data or in its final answer.
inline constexpr char kLabelCardRefused[] =
    "升级失败，数据卡报告下载错误\r\n请重新插拔数据卡后重新运行本工具";
// The image could not be read again for the download, or its buffers could not be had.
inline constexpr char kLabelImageUnreadable[] =
    "升级失败，无法读取升级文件\r\n请检查升级文件后重新运行本工具";

// Resource ids of resource/DownLoad_Varro.rc, for the Windows resource compiler. The Qt build
// takes the same templates from src/DialogTemplates.cpp and the control ids from
// src/common/ControlIds.h and src/DialogTemplates.h.

#define IDD_ABOUTBOX                    100
#define IDS_ABOUTBOX                    101
#define IDD_DOWNLOAD_VARRO_DIALOG       102
// The Qt build repeats the dialog, string and icon numbers in src/DialogTemplates.h, so a change
// here must be made there too.
#define IDR_MAINFRAME                   128
#define IDD_VERSION_DIALOG              129

#define IDC_BURN_FILE                   1000
#define IDC_PROGRESS_ALL                1001
// This and IDC_VERSION_QUESTION belong to the date question, template 129, though their numbers
// lie among those of the main window.
#define IDC_VERSION_DATE                1003
#define IDC_VERSION_QUESTION            1005
#define IDC_PATH_EDIT                   1009
#define IDC_STATUS_LINE                 1010
#define IDC_PATH_LABEL                  1011
#define IDC_DOWNLOAD_MODE               1012
#define IDC_SLOT_LABEL1                 1013
// Slots 3 to 8 ascend from 1014, while slots 2 and 1 follow at 1020 and 1021, so a start id cannot
// be computed from the slot number.
#define IDC_START3                      1014
#define IDC_START4                      1015
#define IDC_START5                      1016
#define IDC_START6                      1017
#define IDC_START7                      1018
#define IDC_START8                      1019
#define IDC_START2                      1020
#define IDC_START1                      1021
#define IDC_SLOT_LABEL2                 1022
#define IDC_SLOT_LABEL3                 1023
#define IDC_SLOT_LABEL4                 1024
#define IDC_CANCEL1                     1025
#define IDC_SLOT_LABEL5                 1026
#define IDC_SLOT_LABEL6                 1027
#define IDC_SLOT_LABEL7                 1028
#define IDC_SLOT_LABEL8                 1029
#define IDC_CANCEL2                     1030
#define IDC_CANCEL3                     1031
#define IDC_CANCEL4                     1032
#define IDC_CANCEL5                     1033
#define IDC_CANCEL6                     1034
#define IDC_CANCEL7                     1035
#define IDC_CANCEL8                     1036
#define IDC_DETECT                      1037
#define IDC_MAIN_LABEL                  1038
// Keep these eight consecutive: the main window finds a slot's bar by adding the slot index to the
// first id.
#define IDC_PROGRESS_SLOT1              1039
#define IDC_PROGRESS_SLOT2              1040
#define IDC_PROGRESS_SLOT3              1041
#define IDC_PROGRESS_SLOT4              1042
#define IDC_PROGRESS_SLOT5              1043
#define IDC_PROGRESS_SLOT6              1044
#define IDC_PROGRESS_SLOT7              1045
#define IDC_PROGRESS_SLOT8              1046
#define IDC_CHIP_VENDOR                 1047
// The main window hides its controls by the range from IDC_BURN_FILE to this id.
#define IDC_HW_VERSION                  1048

// The low four bits are zero, so the value survives the mask 0xFFF0 that is applied to system
// commands.
#define IDM_ABOUTBOX                    0x0010

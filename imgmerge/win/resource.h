// Resource and control ids of Imgmerge.exe.
#pragma once

#define IDD_ABOUTBOX        100
#define IDS_ABOUTBOX        101
#define IDD_IMGMERGE_DIALOG 102
#define IDR_MAINFRAME       128

#define IDC_IAP_CHECK   1000
#define IDC_USER_CHECK  1001
#define IDC_LIB_CHECK   1002
#define IDC_IAP_PATH    1003
#define IDC_USER_PATH   1004
#define IDC_LIB_PATH    1005
#define IDC_IAP_BROWSE  1006
#define IDC_USER_BROWSE 1007
#define IDC_LIB_BROWSE  1008
#define IDC_CLEAR       1009
#define IDC_MERGE       1010
#define IDC_LOG         1011
#define IDC_IAP_INFO    1012
#define IDC_USER_INFO   1013
#define IDC_LIB_INFO    1014

// System-menu command of the About entry; the system keeps the low four bits.
#define IDM_ABOUTBOX 0x0010

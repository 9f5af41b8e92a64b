// Resource and control ids of Upgen.exe.
#pragma once

#define IDD_ABOUTBOX     100
#define IDS_ABOUTBOX     101
#define IDD_UPGEN_DIALOG 102
#define IDR_MAINFRAME    129

#define IDC_MAJOR_VERSION 1002
#define IDC_MINOR_VERSION 1003
#define IDC_PATH          1004
#define IDC_BROWSE        1005
#define IDC_STATUS        1006
#define IDC_CONVERT       1007

// System-menu command of the About entry; the system keeps the low four bits.
#define IDM_ABOUTBOX 0x0010

// Resource numbers of the program's pictures, icon and cursor.
#pragma once

#define IDI_QOX 1
#define IDR_SPLASH_ART 101
#define IDR_SPLASH_LOGO 102
#define IDR_MAIN_BACKGROUND 103
#define IDC_HAND_POINT 201

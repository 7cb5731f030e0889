// The program shell: the main procedure and the main menu.
#pragma once

// Prepares the screen, opens the collection and runs the main menu until the user leaves it.
void HOBBYDEX();

// The backup made at the first start of each day (see daily_backup.cpp).
void DAILYBACKUP();

// The main menu: the hub from which every other screen is reached.
void START();

// The card files menu and the print menu.
void CARDWORKS();
void PRINTMENU();

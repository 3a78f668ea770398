#include <QPainter>

#include "app/main_dlg.h"

void CMainDlg::OnPaint(QPainter&) {}
void CMainDlg::DrawPanelBackground(QPainter&) {}
void CMainDlg::DrawPanel(QPainter&) {}
void CMainDlg::DrawImeiBox(QPainter&) {}

#include "UiResources.h"

#include "AppIcon.h"

CUiResources& CUiResources::Instance()
{
  static CUiResources resources;
  return resources;
}

int CUiResources::Create()
{
  m_appIcon = MakeAppIcon();
  return m_appIcon.isNull() ? -1 : 0;
}

void CUiResources::CreateFonts(const QFont& baseFont)
{
  m_normal = baseFont;
  m_underline = baseFont;
  m_underline.setUnderline(true);
  m_bold = baseFont;
  m_bold.setBold(true);
  m_bigBold = m_bold;
  if (baseFont.pointSizeF() > 0)
    m_bigBold.setPointSizeF(baseFont.pointSizeF() * 1.5);
  else
    m_bigBold.setPixelSize(baseFont.pixelSize() * 3 / 2);
}

#include "thumbs/core/shell_save_parameters.h"

TLG_Shell_SaveParameters ImagingDefaultSaveParameters() {
  const tw::SaveParameters d;
  TLG_Shell_SaveParameters s;
  s.DpiX = d.dpiX;
  s.DpiY = d.dpiY;
  s.JPEG_Quality = d.jpegQuality;
  s.JPEG_Smooth = d.jpegSmooth;
  s.JPEG_OptimalHuffman = d.jpegOptimalHuffman;
  s.JPEG_Progressive = d.jpegProgressive;
  s.JPEG_Sampling = d.jpegSampling;
  s.PNG_Compression = d.pngCompression;
  s.PNG_Interlaced = d.pngInterlaced;
  s.TIFF_Compression = d.tiffCompression;
  s.TIFF_JPEGQuality = d.tiffJpegQuality;
  s.TIFF_DocumentName = d.tiffDocumentName;
  s.TIFF_ImageDescription = d.tiffImageDescription;
  s.J2000_Rate = d.j2000Rate;
  s.TGA_Compressed = d.tgaCompressed;
  s.GIF_Interlaced = d.gifInterlaced;
  s.Background = d.background;
  return s;
}

TLG_Shell_SaveParameters ReadSaveParameters(const QString& FileName) {
  TLG_Shell_SaveParameters s = ImagingDefaultSaveParameters();
  // The resolution, compression, interlacing and, for a JPEG, its coding are what a file tells
  // about how it was written; a JPEG's quality is estimated from its quantisation tables.
  const tw::ImageInfo info = tw::ReadImageInfo(FileName);
  if (info.dpiX > 0) s.Dpi = s.DpiX = s.DpiY = info.dpiX;
  // How the file stores its pixels: its TIFF compression and PNG interlacing.
  const tw::PictureLayout layout = tw::ReadPictureLayout(FileName);
  if (layout.dpiY > 0 && info.dpiX > 0) s.DpiY = layout.dpiY;
  if (layout.format == QLatin1String("tiff") && layout.tiffCompressionKnown)
    s.TIFF_Compression = layout.tiffCompression;
  if (layout.format == QLatin1String("png")) s.PNG_Interlaced = layout.pngInterlaced;
  if (layout.format == QLatin1String("jpeg")) {
    if (layout.jpegQuality > 0) s.JPEG_Quality = layout.jpegQuality;
    s.JPEG_Progressive = layout.jpegProgressive;
    s.JPEG_Sampling = layout.jpegSampling;
  }
  return s;
}

void MergeSaveParameters(const TLG_Shell_SaveParameters& Picture,
                         const TLG_Shell_SaveParameters& Defaults, TLG_Shell_SaveParameters& Save) {
  auto merge = [](auto& field, const auto& picture, const auto& dflt) {
    if (field == dflt) field = picture;
  };
  merge(Save.Dpi, Picture.Dpi, Defaults.Dpi);
  merge(Save.DpiX, Picture.DpiX, Defaults.DpiX);
  merge(Save.DpiY, Picture.DpiY, Defaults.DpiY);
  merge(Save.BMP_Compression, Picture.BMP_Compression, Defaults.BMP_Compression);
  merge(Save.GIF_Interlaced, Picture.GIF_Interlaced, Defaults.GIF_Interlaced);
  merge(Save.JPEG_OptimalHuffman, Picture.JPEG_OptimalHuffman, Defaults.JPEG_OptimalHuffman);
  merge(Save.JPEG_Progressive, Picture.JPEG_Progressive, Defaults.JPEG_Progressive);
  merge(Save.JPEG_Quality, Picture.JPEG_Quality, Defaults.JPEG_Quality);
  merge(Save.JPEG_Smooth, Picture.JPEG_Smooth, Defaults.JPEG_Smooth);
  merge(Save.JPEG_Sampling, Picture.JPEG_Sampling, Defaults.JPEG_Sampling);
  merge(Save.J2000_Rate, Picture.J2000_Rate, Defaults.J2000_Rate);
  merge(Save.TIFF_Compression, Picture.TIFF_Compression, Defaults.TIFF_Compression);
  merge(Save.TIFF_DocumentName, Picture.TIFF_DocumentName, Defaults.TIFF_DocumentName);
  merge(Save.TIFF_ImageDescription, Picture.TIFF_ImageDescription, Defaults.TIFF_ImageDescription);
  merge(Save.TIFF_JPEGQuality, Picture.TIFF_JPEGQuality, Defaults.TIFF_JPEGQuality);
  merge(Save.PNG_Compression, Picture.PNG_Compression, Defaults.PNG_Compression);
  merge(Save.PNG_Interlaced, Picture.PNG_Interlaced, Defaults.PNG_Interlaced);
  merge(Save.TGA_Compressed, Picture.TGA_Compressed, Defaults.TGA_Compressed);
  merge(Save.Background, Picture.Background, Defaults.Background);
}

tw::SaveParameters WriteSaveParameters(const TLG_Shell_SaveParameters& Save) {
  tw::SaveParameters p;
  p.dpiX = Save.DpiX > 0 ? Save.DpiX : Save.Dpi;
  p.dpiY = Save.DpiY > 0 ? Save.DpiY : Save.Dpi;
  p.jpegQuality = Save.JPEG_Quality;
  p.jpegSmooth = Save.JPEG_Smooth;
  p.jpegOptimalHuffman = Save.JPEG_OptimalHuffman;
  p.jpegProgressive = Save.JPEG_Progressive;
  p.jpegSampling = Save.JPEG_Sampling;
  p.pngCompression = Save.PNG_Compression;
  p.pngInterlaced = Save.PNG_Interlaced;
  p.tiffCompression = Save.TIFF_Compression;
  p.tiffJpegQuality = Save.TIFF_JPEGQuality;
  p.tiffDocumentName = Save.TIFF_DocumentName;
  p.tiffImageDescription = Save.TIFF_ImageDescription;
  p.j2000Rate = Save.J2000_Rate;
  p.tgaCompressed = Save.TGA_Compressed;
  p.gifInterlaced = Save.GIF_Interlaced;
  p.background = Save.Background;
  return p;
}

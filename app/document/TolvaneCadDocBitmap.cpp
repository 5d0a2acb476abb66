// The document's import of pictures: a file read by the image library becomes a bitmap object on
// the bitmap layer, sized by its resolution and fitted into the material.
#include "app/document/TolvaneCadDoc.h"

#include "app/document/TolvaneDocStrings.h"
#include "cad/gxCadBitmap.h"
#include "cad/gxCadLayer.h"
#include "cad/gxPicture.h"
#include "cad/umVectorUndoRedoState.h"
#include "import/ioPictureReader.h"
#include "machining/mcMaterialBlock.h"
#include "util/utJobContext.h"
#include "util/utMessageBox.h"

#include <QFileInfo>
#include <algorithm>

namespace {
// A picture that names no resolution is taken at this many dots per inch.
constexpr double kDefaultPictureDotsPerInch = 300.0;

// The picture's size in job units at its resolution, shrunk (keeping its shape) to fit the
// material where it is larger.
geVector2 PictureSize(const gxPicture& picture, bool jobInMM, const geBox3& material) {
    double dotsPerInch = (picture.dotsPerInchX + picture.dotsPerInchY) / 2.0;
    if (!(dotsPerInch >= 1.0))
        dotsPerInch = kDefaultPictureDotsPerInch;
    const double unitsPerInch = jobInMM ? utJobContext::kMMPerInch : 1.0;
    double width = picture.width / dotsPerInch * unitsPerInch;
    double height = picture.height / dotsPerInch * unitsPerInch;
    const double materialWidth = material.XLength(), materialHeight = material.YLength();
    double scale = 1.0;
    if (materialWidth > 0.0 && width > materialWidth)
        scale = materialWidth / width;
    if (materialHeight > 0.0 && height > materialHeight)
        scale = std::min(scale, materialHeight / height);
    return geVector2(width * scale, height * scale);
}
} // namespace

bool TolvaneCadDoc::ImportBitmap(const QString& path, bool select) {
    if (path.isEmpty())
        return false;
    QString reason;
    std::optional<gxPicture> picture = ioReadPicture(path, ioPictureLimits{}, &reason);
    std::unique_ptr<gxBitmapImage> image = picture ? gxIndexPicture(*picture) : nullptr;
    if (!image) {
        QString text = TolvaneDocString(kDocImageLoadFailedId);
        if (!reason.isEmpty())
            text += QStringLiteral("\n\n") + reason;
        utMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    gxCadLayer* layer = m_layers.GetBitmapLayer();
    if (!layer)
        return false;
    if (!layer->IsVisible())
        layer->SetVisible(true);

    const mcMaterialBlock& block = GetAppMaterialBlock();
    const geBox3 material = block.GetBox();
    const geVector2 size = PictureSize(*picture, IsJobInMM(), material);
    const gePoint2 centre(material.IsInvalid() ? 0.0 : (material.min.x + material.max.x) / 2.0,
                          material.IsInvalid() ? 0.0 : (material.min.y + material.max.y) / 2.0);
    const gePoint2 origin(centre.x - size.x / 2.0, centre.y - size.y / 2.0);
    auto bitmap = std::make_unique<gxCadBitmap>(std::move(image), origin, size.x, size.y,
                                                GetDefaultTolerance(), QFileInfo(path).absoluteFilePath());
    if (!bitmap->GetImage())
        return false;
    int sheet = int(m_layers.GetActiveSheet());
    if (sheet >= m_layers.GetNumSheets())
        sheet = 0;
    bitmap->SetSheetIndex(sheet);
    gxCadBitmap* placed = bitmap.release();
    layer->AddObject(placed, false);
    AddUndoState(std::make_unique<umVectorCreateState>(kUmImportImageId, placed));
    if (select) {
        ClearSelection();
        m_selection.Add(placed, true, true);
        m_selection.GroupSelectionFinished();
        UpdateSelectionStatus();
    }
    RedrawDrawingView(true);
    return true;
}

// A template file equal in content to a built-in template is plotted by the
// program's own Plot command exactly as the built-in one: the same pixels,
// and the same classification of every row.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "app/layout.h"
#include "diagram/classified_rows.h"
#include "diagram/templates/template_folder.h"
#include "diagram/templates/templates.h"
#include "tests/templates/template_test_support.h"
#include "tools/headless_session.h"

namespace velorin::diagram {
namespace {

using namespace template_tests;

const QSize kPlotArea(app::layout::kPlotInteriorWidth, app::layout::kPlotInteriorHeight);

// Rows every 0.05 over the whole triangle, on many boundaries of the
// templates, in three series; each row adds up to 1 within the sum test.
std::string gridCsv() {
    std::string csv = "Series,Top,Left,Right\n";
    int k = 0;
    for (int t = 0; t <= 20; ++t)
        for (int l = 0; l + t <= 20; ++l) {
            const int r = 20 - t - l;
            // Appended piece by piece: GCC 12 warns falsely on "S" + text.
            for (const std::string& piece : {std::string("S"), std::to_string(k++ % 3), std::string(","),
                                             std::to_string(t * 0.05), std::string(","), std::to_string(l * 0.05),
                                             std::string(","), std::to_string(r * 0.05), std::string("\n")})
                csv += piece;
        }
    return csv;
}

struct Plotted {
    QImage image;
    std::string table;
};

Plotted plot(const std::string& workbook, const std::string& type) {
    tools::HeadlessSession s;
    s.open(workbook);
    s.pickSheet("grid");
    s.pickColumns("Top", "Left", "Right", "Series");
    s.pickType(type);
    EXPECT_TRUE(s.plot("40"));
    const PlottedRows* rows = plottedRowsOf(*s.figure());
    return {s.figure()->renderImage(kPlotArea), rows ? classificationCsv(*rows) : std::string()};
}

TEST(TemplateFileRender, EachBuiltInTemplateAsAFileDrawsTheSamePixelsAndClassifiesTheSame) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string workbook = dir.filePath("grid.csv").toStdString();
    std::ofstream(workbook) << gridCsv();
    // Each built-in template written out under a name of its own.
    const std::string folder = dir.filePath("templates").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    for (std::size_t i = 0; i < kTemplateTypes.size(); ++i) {
        const DiagramType* row = findDiagramType(kTemplateTypes[i]);
        ClassificationTemplate copy = *row->drawing;
        copy.diagramType += " (file)";
        std::ofstream(folder + "/" + std::to_string(i) + ".json")
            << templateFileText(copy, *fieldRowsFor(kTemplateTypes[i]), row->hint);
    }
    ASSERT_EQ(loadTemplateFolder(folder), std::vector<std::string>{});

    for (const std::string& type : kTemplateTypes) {
        SCOPED_TRACE(type);
        const Plotted builtIn = plot(workbook, type);
        const Plotted file = plot(workbook, type + " (file)");
        ASSERT_FALSE(builtIn.image.isNull());
        EXPECT_TRUE(builtIn.image == file.image) << "the pixels differ";
        EXPECT_EQ(builtIn.table, file.table);
        EXPECT_NE(builtIn.table.find(fieldsFor(type)->fields.front().name), std::string::npos) << "rows are classified";
        // Not merely any two pictures being alike: a blank triangle differs.
        EXPECT_FALSE(builtIn.image == plot(workbook, "Blank Triplot").image);
    }
    useFileTemplates({});
}

}  // namespace
}  // namespace velorin::diagram

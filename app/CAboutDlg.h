#pragma once
// "About Gravix Pro": the product name, the version with its build numbers (and, once a 3D view
// exists, which kind of OpenGL draws it), the build date and the credits in an order drawn afresh
// at every opening.  A modal dialog run through utUiHooks::DoModal; controls are reached by id.
#include <QDialog>

#include <random>

class QLabel;
class QPlainTextEdit;

enum CAboutDlgControl : int {
    kIdAboutOk = 1,
    kIdAboutVersion = 1070,
    kIdAboutBuildDate = 1071,
    kIdAboutProductName = 1129,
    kIdAboutCredits = 1254,
    kIdAboutCreditsLabel = 1718,
};

// Which OpenGL the 3D view draws with, when there is one.
enum class CAboutOpenGl { NoView, Software, System };

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 100;

    struct Options {
        CAboutOpenGl openGl = CAboutOpenGl::NoView;
        bool withStaff = false; // Shift held while the box opens
    };
    explicit CAboutDlg(const Options& options, QWidget* parent = nullptr);

    QWidget* GetDlgItem(int id) const;

    // "6.091   (Build 609.312.43)" with the OpenGL remark when a view exists.
    static QString VersionText(CAboutOpenGl openGl);
    // Each credited person once, in the order the generator draws, one a line, then "Thanks All!"
    // (and the staff with `withStaff`).
    static QString CreditsText(std::mt19937& random, bool withStaff);

private:
    QLabel* m_product;
    QLabel* m_version;
    QLabel* m_buildDate;
    QLabel* m_creditsLabel;
    QPlainTextEdit* m_credits;
    QWidget* m_ok;
};

// The document links and RunPDF in this test's own Wine prefix, with PDF files
// associated with a stand-in viewer or with no program at all. The links run in
// a copy of this program in an application folder of its own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app.h"
#include "events.h"
#include "main_window_test_support.h"
#include "qox_test_support.h"
#include "text.h"

namespace {

using qox::test::AppFolder;
using qox::test::BoxAnswerer;
using qox::test::LoadedMainWindow;

// The six documents, in the same order as kDocumentLabels, so the label at index i opens the
// document at index i, and row N of QOX_TEST_ROW picks index N - 1.
const wchar_t* const kDocuments[6] = {
    L"Introduction_to_Project_Management_Package_1.pdf",
    L"Project_Constraints_and_Assessment_Package_2.pdf",
    L"COST_MANAGEMENT_AND_BUDGETING_Package_3.pdf",
    L"PROJECT_MONITORING_AND_CONTROL_Package_4.pdf",
    L"Project_EvaluationPackage5.pdf",
    L"Project_Sustainability_and_Risk_Management_Package6.pdf",
};

// Member pointers into frmMain, so one loaded window's labels can be reached by index with
// w.*label.
rt::Label frmMain::*const kDocumentLabels[6] = {&frmMain::lblPDF1, &frmMain::lblPDF2, &frmMain::lblPDF3,
                                                &frmMain::lblPDF4, &frmMain::lblPDF5, &frmMain::lblPDF6};

// Points .pdf at the stand-in viewer or at a file type with no program; puts
// the earlier association back afterwards. (Wine reads associations from
// HKEY_CLASSES_ROOT only, not from the user's classes.)
class PdfAssociation {
public:
    // Reads the current default value of .pdf before overwriting it, so the destructor can restore
    // it; a missing key leaves hadOwn_ false.
    explicit PdfAssociation(bool withViewer) {
        const wchar_t* progId = withViewer ? L"QOXTest.PdfViewer" : L"QOXTest.NoViewer";
        hadOwn_ = RegGetValueW(HKEY_CLASSES_ROOT, L".pdf", nullptr, RRF_RT_REG_SZ, nullptr,
                               earlier_, &earlierSize_) == ERROR_SUCCESS;
        SetDefault(L".pdf", progId);
        // QOXTest.NoViewer gets only a description and no shell\open command, so .pdf has a type
        // but no program to open it.
        SetDefault(L"QOXTest.NoViewer", L"PDF without a viewer");
        std::wstring viewer = qox::test::TestProgramFolder() + L"\\mainwindow_pdf_viewer.exe";
        // Both the viewer path and %1 are quoted so that paths with spaces reach the viewer as
        // single arguments.
        SetDefault(L"QOXTest.PdfViewer\\shell\\open\\command", L"\"" + viewer + L"\" \"%1\"");
    }
    ~PdfAssociation() {
        // Both test types are removed whichever one this object pointed at, and then .pdf is
        // restored or deleted depending on whether it had a value before.
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"QOXTest.PdfViewer");
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"QOXTest.NoViewer");
        if (hadOwn_) SetDefault(L".pdf", earlier_);
        else RegDeleteTreeW(HKEY_CLASSES_ROOT, L".pdf");
    }
    // Copies are not allowed, so the registry is restored exactly once, by the one object that
    // changed it.
    PdfAssociation(const PdfAssociation&) = delete;
    PdfAssociation& operator=(const PdfAssociation&) = delete;

private:
    // Writes the key's unnamed default value, creating the key if needed. The size counts the
    // terminating null, so "x" is stored as (1 + 1) * 2 = 4 bytes. A failed create returns here
    // before anything is written.
    static void SetDefault(const std::wstring& key, const std::wstring& value) {
        HKEY k;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(k);
    }
    bool hadOwn_ = false;
    wchar_t earlier_[256] = {};
    // A byte count, not a character count; RegGetValueW reads it as the buffer size and overwrites
    // it with the size it stored.
    DWORD earlierSize_ = sizeof earlier_;
};

// A minimal PDF header and trailer is enough for the association to apply. The attributes are set
// afterwards so the hidden and system cases can reuse the same writer.
void PutDocument(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    qox::test::WriteFileBytes(path, "%PDF-1.4\n%%EOF\n");
    SetFileAttributesW(path.c_str(), attributes);
}

TEST(DocumentLinks, EachLabelOpensItsOwnDocumentInTheAssociatedViewer) {
    PdfAssociation association(/*withViewer=*/true);
    AppFolder app(L"QOXViewer");  // a box, should one show, bears a title that no other test waits for
    for (const wchar_t* name : kDocuments) PutDocument(app / name);
    // The child clicks every label and exits; the viewer records what it was given in document +
    // ".opened", so the records are waited for after the child exits.
    ASSERT_EQ(app.RunChild("DocumentLinks.DISABLED_ClickEveryDocumentLabelChild"), 0);
    for (const wchar_t* name : kDocuments) {
        std::wstring document = app / name, record = document + L".opened";
        SCOPED_TRACE(rt::ToAnsi(name));
        ASSERT_TRUE(qox::test::WaitForFile(record));
        EXPECT_EQ(qox::test::RecordValue(record, L"document"), document);
        // Upper-cased because the program passes its working folder as lowercase "c:\".
        EXPECT_EQ(rt::UCase(qox::test::RecordValue(record, L"cwd")), L"C:\\");  // the folder "c:\" as given
        std::wstring show = qox::test::RecordValue(record, L"show");
        EXPECT_TRUE(show == L"1" || show == L"-1") << rt::ToAnsi(show);  // -1: started without a show command
    }
}

// Runs only as the child of the test above, inside the copied application folder.
TEST(DocumentLinks, DISABLED_ClickEveryDocumentLabelChild) {
    frmMain& w = LoadedMainWindow();
    for (auto label : kDocumentLabels) {
        qox::test::ClickLabel(w, w.*label);
        // After each click the pointer must be back to the default, not left busy.
        EXPECT_EQ(rt::Screen::MousePointer(), rt::kPointerDefault);
    }
}

TEST(DocumentLinks, WithoutAViewerOrWithoutTheDocumentTheUserIsToldInABox) {
    const std::wstring noViewer =
        L"You don't have Acrobat Reader to view PDF File on your machine. Please Install it first!";
    enum class Document { Present, Missing, Hidden, System, Folder };
    struct Case {
        const char* what;
        Document document;
        bool viewer;
        const wchar_t* title;
        std::wstring text;
    } cases[] = {
        {"present, no viewer", Document::Present, false, L"QOXDocs", noViewer},
        {"missing, no viewer", Document::Missing, false, L"File Not Found!", L"File Does Not Exist!"},
        {"missing, with a viewer", Document::Missing, true, L"File Not Found!", L"File Does Not Exist!"},
        {"hidden, no viewer", Document::Hidden, false, L"File Not Found!", L"File Does Not Exist!"},
        {"system file, no viewer", Document::System, false, L"File Not Found!", L"File Does Not Exist!"},
        {"a folder of that name, no viewer", Document::Folder, false, L"File Not Found!", L"File Does Not Exist!"},
    };
    // Only the present-document case expects a box titled with the application name, QOXDocs.
    AppFolder app(L"QOXDocs");  // a title that no other test's boxes bear
    // Index 2 is the third document, the one that row 3 in QOX_TEST_ROW (set below, and inherited
    // by each child) clicks.
    const std::wstring document = app / kDocuments[2];
    SetEnvironmentVariableW(L"QOX_TEST_ROW", L"3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built once per case, so each case gets its own association and the earlier one is
        // restored at the end of the iteration.
        PdfAssociation association(c.viewer);
        // Clears any file or folder left by the previous case before this case's kind of document
        // is made.
        qox::test::RemoveTree(document);
        switch (c.document) {
            case Document::Present: PutDocument(document); break;
            case Document::Missing: break;
            case Document::Hidden: PutDocument(document, FILE_ATTRIBUTE_HIDDEN); break;
            case Document::System: PutDocument(document, FILE_ATTRIBUTE_SYSTEM); break;
            case Document::Folder: CreateDirectoryW(document.c_str(), nullptr); break;
        }
        // The answerer is started before the child runs, so the modal box is found and dismissed
        // and the child can exit.
        BoxAnswerer box(c.title, L"OK");
        EXPECT_EQ(app.RunChild("DocumentLinks.DISABLED_ClickDocumentLabelChild"), 0);
        qox::test::BoxReport seen = box.Finish();
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(seen.buttons, L"OK");
        EXPECT_TRUE(seen.icon);
        // In none of these cases may the viewer have been started.
        EXPECT_FALSE(qox::test::PathExists(document + L".opened"));
    }
    qox::test::RemoveTree(document);
}

// Clicks the document label of the row in QOX_TEST_ROW.
TEST(DocumentLinks, DISABLED_ClickDocumentLabelChild) {
    const char* row = std::getenv("QOX_TEST_ROW");
    ASSERT_NE(row, nullptr);
    frmMain& w = LoadedMainWindow();
    // Row 1 maps to index 0, so QOX_TEST_ROW must be between 1 and 6.
    qox::test::ClickLabel(w, w.*kDocumentLabels[std::atoi(row) - 1]);
    EXPECT_EQ(rt::Screen::MousePointer(), rt::kPointerDefault);
}

TEST(DocumentLinks, RunPdfLeavesTheFullPathInTheCallersVariable) {
    frmMain& w = LoadedMainWindow();
    std::wstring document = L"No_Such_Course_Document.pdf";
    {
        BoxAnswerer box(L"File Not Found!", L"OK");
        // RunPDF takes the name by reference and writes back the path it built.
        w.RunPDF(document);
        EXPECT_TRUE(box.Finish().found);
    }
    EXPECT_EQ(document, rt::App::Path() + L"\\No_Such_Course_Document.pdf");
    // The same variable again gets the folder put in front a second time.
    BoxAnswerer box(L"File Not Found!", L"OK");
    w.RunPDF(document);
    EXPECT_TRUE(box.Finish().found);
    // Because the folder is put in front of whatever the variable holds, a second call gives
    // App::Path() twice.
    EXPECT_EQ(document, rt::App::Path() + L"\\" + rt::App::Path() + L"\\No_Such_Course_Document.pdf");
}

}  // namespace

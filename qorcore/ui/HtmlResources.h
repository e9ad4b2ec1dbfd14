#pragma once
// The program's HTML pages, by resource number. They live in Qt's resource system as ":/html/<number>" unless a
// loader of its own was installed; the browser and LoadHTMLResource find them by the same mapping.
#include <QByteArray>
#include <QString>
#include <functional>

// The bytes of a resource page; an empty array when there is none.
using HtmlResourceLoader = std::function<QByteArray(int)>;

QByteArray HtmlResourceBytes(int resource);
// Installs a loader of resource pages (null restores ":/html/<number>") and returns the old one.
HtmlResourceLoader InstallHtmlResourceLoader(HtmlResourceLoader loader);

// The resource page with that number as 8-bit text in the ANSI code page: 1, or 0 with text unchanged when the
// page is missing or empty.
int LoadHTMLResource(unsigned id, QString& text);

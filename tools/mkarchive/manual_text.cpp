/*
 * Supplies the wording of the manual as two constants, a single introduction string and a list of
 * titled sections. Each lives in a function-local static that is built on the first call and then
 * handed out by reference, so callers share one copy and may ask for the two in either order.
 * Neither function takes an argument, so seed, size and layout have no influence on the text. The
 * strings are plain ASCII, whose bytes are the same in the Windows-1252 that TextRun::text uses.
 */
#include "tools/mkarchive/manual_text.h"

namespace mkarchive {

// The reference stays valid until the program's statics are destroyed, so a caller can keep it
// without copying. Initialization of a local static is thread-safe in C++, and the string is const
// afterwards, so threads can read it without a lock.
const std::string& manual_introduction() {
    // The compiler joins neighbouring literals with nothing between them, so each piece carries
    // its own trailing space: "from " and "the first" would otherwise run together. A piece that
    // closes a paragraph ends in "\n" instead, and the last piece has neither.
    static const std::string text =
        "Welcome to the Vellix Archive. These discs hold every issue of Vellix Magazine from "
        "the first in 1976 to the last in 1998, and the seven issues of The Quenfold Review "
        "that came before it. Every page is a scan of the printed magazine, so you see each "
        "issue as its readers did, with its pictures, its advertisements and its letters.\n"
        "This manual explains how to find your way around the archive: how to browse it, how "
        "to search the text of every issue, how to read and print pages and how to keep "
        "bookmarks. Press F1 at any time to open it again.";
    return text;
}

// The sections come in reading order, and a caller that walks the vector gets them in that order.
// Moving an entry therefore moves its place in the manual.
const std::vector<ManualSection>& manual_sections() {
    // Each entry fills title and text by position. The comma after the title matters: without it
    // the compiler would join the title to the first sentence and leave text empty, with no error.
    // A "\n" stands only between paragraphs, so "Getting Started" with its two breaks has three
    // paragraphs, and splitting at the breaks yields no empty one at the end. The five CDs named
    // here agree with the five disc folders of "--layout cds", so a change to one needs a change
    // to the other.
    static const std::vector<ManualSection> sections = {
        {"Getting Started",
         "The archive opens on the welcome page. From there you can go on reading where you "
         "stopped last time, or start with the browse view, the search view or the bookmarks. "
         "The buttons around the book lead to the same views at any time.\n"
         "The issues are spread over five CDs. When a page you ask for lies on another disc, "
         "the viewer asks you to insert it. If you copied the issues to your hard disk, give "
         "the folder once in the options view and the viewer reads them from there.\n"
         "The viewer needs a screen of at least 785 by 570 pixels. You can make its window "
         "larger by dragging an edge; it remembers where you left it."},
        {"Browsing the Archive",
         "The browse view shows the archive as a tree. Open a CD to see its years, and open a "
         "year to see the covers of its issues on the right-hand page. Click a cover to choose "
         "it and double-click it to open the issue at its first page.\n"
         "Choose an issue in the tree to list its articles with the pages they start on. The "
         "list can be sorted by name or by page: click a column heading to change the order. "
         "Double-click an article, or choose it and press OK, to open the issue at that "
         "article.\n"
         "The Quenfold Review, the magazine that came before Vellix, is on the first CD, after "
         "the years of that disc."},
        {"Searching",
         "The search view finds pages by the words on them. Type one or more words and choose "
         "how they are used: any of the words, all of the words, or the exact phrase. The "
         "advanced mode understands AND, OR, NOT and NEAR, so that a query such as engine NEAR "
         "design finds pages where the two words stand close together.\n"
         "Choose where to search: the current issue, all issues, one CD, The Quenfold Review, "
         "one year or a single issue. The results list has one line per page with hits. Open a "
         "result to go to its page, where the words you searched for are framed.\n"
         "A long search can be stopped at any time. Your recent queries are kept, and a search "
         "you use often can be saved under a name."},
        {"Reading Pages",
         "The page view shows one page or two facing pages. Use the corners of the book or "
         "the arrow keys to turn the pages; the viewer goes on into the next issue when you "
         "reach the end of one. The go-to popup takes you to any page by its number.\n"
         "Zoom in and out with the view options, or fit the page to the width or the height of "
         "the window. The hand tool moves a page that is larger than the window, the zoom tool "
         "enlarges the part you click, and the text tool selects words.\n"
         "Each article of an issue is an entry of its outline, so you can step from one article "
         "to the next."},
        {"Bookmarks",
         "A bookmark remembers a page of an issue under a name. Make one from the ribbon on the "
         "page view; it is filed in the group you choose, and you can rename it later.\n"
         "The bookmark view lists your groups and their bookmarks. Double-click a bookmark to "
         "open its page. Groups can be made, renamed and deleted, and bookmarks moved between "
         "them by dragging.\n"
         "Bookmarks can be exported to a file and imported again, for example to take them to "
         "another computer or to share them with a friend."},
        {"Printing and Copying",
         "Print the page you are reading, or a range of pages, from the print button. The "
         "viewer prints each page at the resolution of the printer.\n"
         "To copy part of a page, choose the text tool and drag a rectangle over it. The words "
         "inside are framed, and you can copy them as text, or copy the region as a picture to "
         "paste into another program.\n"
         "The options view holds the settings of the viewer: the archive folder, sounds, font "
         "smoothing, whether to resume at the last page read, and the updater, which looks for "
         "a newer version of the viewer."},
    };
    // Returning a reference is sound only because the vector is static. As it is const and never
    // grows, references to single sections stay valid too.
    return sections;
}

}  // namespace mkarchive

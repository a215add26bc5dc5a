/*
 * Turns names into pictures: load_skin_dictionary checks the archive and installs its
 * name-to-range dictionary, find_skin_range looks a name up in it, and the two loaders pass the
 * range on with the archive's path. The buttons and sliders get their faces and thumbs through
 * those loaders, so a dictionary has to be loaded before they are made or attached. The dictionary
 * and the path are plain globals that change together and have no lock; the mutex guards only the
 * list of recorded names. A name that is not found gives null rather than an exception, and the
 * drawing code allows for that.
 */
#include "app/skin.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "foundation/collection_block.h"
#include "foundation/data_block.h"
#include "foundation/dictionary.h"
#include "foundation/exceptions.h"
#include "foundation/function.h"
#include "foundation/values.h"
#include "graphics/font.h"
#include "graphics/surface_base.h"
#include "system/data_file.h"
#include "system/file.h"
#include "system/file_core.h"
#include "ui/picture.h"

namespace {

// Owned here, and null until a load succeeds. Pointers handed out by get_skin_dictionary die with
// the next successful load or delete.
zDictionary* skin_dictionary = nullptr;
zString skin_archive_path;

std::atomic<bool> recording{false};
std::mutex recorded_mutex;
std::vector<std::string> recorded;

// The loaders take key colours by pointer; these have static storage, so their addresses stay good
// for as long as the program's pictures exist.
const zColour magenta(255, 0, 255);
const zColour white(255, 255, 255);
const zColour black(0, 0, 0);

[[noreturn]] void damaged(const zString& path, const char* why) {
    throw zVXSkinError(std::string("The skin file \"") + path.c_str() + "\" " + why + ".");
}

// Least significant byte first: 2C 01 00 00 gives 44 + 256 = 300. The top byte is widened to
// unsigned before the shift, since a value of 0x80 or more moved up 24 bits does not fit an int.
std::uint32_t u32_at(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The header words checked against the file's length before the data file reader trusts them.
void check_header(const zString& path, std::uintmax_t size) {
    std::ifstream in(path.c_str(), std::ios::binary);
    unsigned char head[12] = {};
    // A read of fewer than 12 bytes fails as a whole, so past this line the size is at least 12
    // and the subtraction below cannot wrap.
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) damaged(path, "is too short");
    if (u32_at(head) != 0xCACAFACEu) damaged(path, "is not a data file");
    const std::uint32_t block = u32_at(head + 4);
    // The block length may cover at most what follows the first word: in a 100-byte file 8 to 96
    // pass and 97 is refused.
    if (block < 8 || block > size - 4) damaged(path, "has a dictionary longer than the file");
    if (u32_at(head + 8) != zDictionary::class_id) damaged(path, "holds no dictionary");
}

// A damaged archive's values may be collections holding objects of their own.
void delete_dictionary(zDictionary* dictionary) {
    if (dictionary != nullptr) delete_read_object(dictionary);
}

struct DictionaryDeleter {
    void operator()(zDictionary* dictionary) const { delete_dictionary(dictionary); }
};

}  // namespace

void load_skin_dictionary(const zString& program_directory) {
    const zString path = program_directory + zString("vellix.pak");
    std::error_code error;
    // The error_code form reports a missing file through error instead of throwing, so the caller
    // sees a zVXSkinError like for the other failures.
    const std::uintmax_t size = std::filesystem::file_size(path.c_str(), error);
    if (error) damaged(path, "is missing");
    check_header(path, size);

    // The candidate stays in this local owner until the last check has passed. A throw anywhere
    // before that frees it and leaves the current dictionary and path as they were.
    std::unique_ptr<zDictionary, DictionaryDeleter> dictionary;
    try {
        zDataFile file(path, zFileSettings(1, 0, zFileSettings::open_existing), zFileAttributes());
        if (!file.is_valid()) damaged(path, "cannot be opened");
        std::unique_ptr<zDataBlock> block(file.read_new(nullptr, 0));
        if (block == nullptr || block->get_block_class_id() != zDictionary::class_id)
            damaged(path, "holds no dictionary");
        dictionary.reset(new zDictionary(*block, nullptr));
    } catch (const zVXSkinError&) {
        // Has to come before the broader handlers, so that the precise reason given inside the try
        // block is not replaced by the general one.
        throw;
    } catch (const std::exception&) {
        damaged(path, "holds a damaged dictionary");
    } catch (const zExceptionBase&) {
        damaged(path, "holds a damaged dictionary");
    }
    for (zUInt32 i = 0; i < dictionary->length(); ++i) {
        const zAssociation* entry = dictionary->get_association(i);
        const zObjectBase* key = entry->get_key();
        const zObjectBase* value = entry->get_value();
        // The class ids are compared before the cast below because the objects were built from
        // file data; a static_cast checks nothing itself.
        if (key == nullptr || key->get_class_id() != zString::class_id || value == nullptr ||
            value->get_class_id() != zIntegerRange::class_id)
            damaged(path, "holds an entry that is not a name and a range");
        // Both ends are inclusive, so the last byte must be below the size. With 1000 bytes, 12 to
        // 999 passes, while 12 to 1000 and the one-byte range 12 to 12 are refused.
        const auto* range = static_cast<const zIntegerRange*>(value);
        // A range outside the file would only fail later, picture by picture.
        if (range->get_first() <= 0 || range->get_second() <= range->get_first() ||
            static_cast<std::uintmax_t>(range->get_second()) >= size)
            damaged(path, "holds a picture range outside the file");
    }
    // The old dictionary goes only now that the new one is complete. Release gives up the local
    // ownership, otherwise the new one would be deleted on return.
    delete_dictionary(skin_dictionary);
    skin_dictionary = dictionary.release();
    skin_archive_path = path;
}

void delete_skin_dictionary() {
    delete_dictionary(skin_dictionary);
    skin_dictionary = nullptr;
    skin_archive_path = zString();
}

zDictionary* get_skin_dictionary() {
    return skin_dictionary;
}

const zString& get_skin_archive_path() {
    return skin_archive_path;
}

bool find_skin_range(const zString& name, int& first, int& last) {
    // Recording comes before the null check and the lower-casing, so requests made without a
    // dictionary are kept too, spelled as asked. The atomic flag spares ordinary lookups the lock.
    if (recording.load()) {
        std::lock_guard<std::mutex> lock(recorded_mutex);
        recorded.emplace_back(name.c_str());
    }
    if (skin_dictionary == nullptr) return false;
    // Only the request is lower-cased, so a key stored with capitals is never matched. On false,
    // first and last keep the caller's values.
    const zObjectBase* value = skin_dictionary->find(name.to_lower());
    if (value == nullptr || value->get_class_id() != zIntegerRange::class_id) return false;
    const auto* range = static_cast<const zIntegerRange*>(value);
    first = range->get_first();
    last = range->get_second();
    return true;
}

void record_skin_requests(bool on) {
    std::lock_guard<std::mutex> lock(recorded_mutex);
    // Switching off empties the list as well, so fetch the names before that.
    recorded.clear();
    recording.store(on);
}

std::vector<std::string> recorded_skin_requests() {
    std::lock_guard<std::mutex> lock(recorded_mutex);
    return recorded;
}

zPicture* load_pak_picture(const zString& name, const zColour* colour) {
    int first = 0, last = 0;
    if (!find_skin_range(name, first, last)) return nullptr;
    return new zPicture(skin_archive_path, colour, 0, 0, 0, 0, first, last);
}

zBitmapBase* load_pak_bitmap(zSurfaceBase& surface, const zString& name, const zColour* colour) {
    int first = 0, last = 0;
    if (!find_skin_range(name, first, last)) return nullptr;
    return surface.load_bitmap(skin_archive_path, colour, first, last);
}

// ---- zVXButton

namespace {

// Arguments: the button and the face not shown. Shows that face and keeps the one it replaced.
int swap_face(zFunction* function) {
    zDynamicArray& arguments = function->get_arguments();
    auto* button = static_cast<zVXButton*>(arguments.get(0));
    auto* face = static_cast<zDrawBase*>(arguments.get(1));
    // The held argument is the whole state. With N shown and O held, entering shows O and holds N,
    // and leaving swaps them back; this relies on the two events alternating.
    arguments[1] = button->set_content(face);
    return 1;
}

}  // namespace

zVXButton::zVXButton(zDrawBase* face, zDrawBase* pressed_face, int x, int y, int width, int height,
                     zDrawBase* keyboard_drawable)
    : zButton(face, pressed_face, x, y, width, height, keyboard_drawable) {}

zVXButton::zVXButton(const zVXButton& other) : zButton(other) {
    // The copied function objects still point at the other button.
    if (other.face_swap_ != nullptr) {
        // This constructor does not copy face_swap_, so it is still null and set_mouse_over_face
        // deletes nothing of the other button's. The held face is cloned because each destructor
        // deletes its own.
        const auto* held = static_cast<const zDrawBase*>(other.face_swap_->get_arguments().get(1));
        set_mouse_over_face(held == nullptr ? nullptr
                                            : static_cast<zDrawBase*>(held->new_instance(1)));
    }
}

zVXButton::~zVXButton() {
    // Done in the body, while the function object that leads to the held face can still be
    // reached.
    if (face_swap_ != nullptr) delete static_cast<zDrawBase*>(face_swap_->get_arguments().get(1));
}

zString zVXButton::get_class_name() const {
    return zString("zVXButton");
}

zObjectBase* zVXButton::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zVXButton");
    return new zVXButton(*this);
}

void zVXButton::draw_focus(int, int, zSurfaceBase&, int) {}

void zVXButton::set_mouse_over_face(zDrawBase* face) {
    // Frees whichever face is not showing, which is the over face only while the pointer is
    // outside, so call this then. It must precede the next line, which drops the way to that face.
    if (face_swap_ != nullptr) delete static_cast<zDrawBase*>(face_swap_->get_arguments().get(1));
    face_swap_ = new zFunction(&swap_face, nullptr);
    face_swap_->get_arguments().add(this).add(face);
    set_on_mouse_over(face_swap_);
    set_on_mouse_out(face_swap_);
}

zDrawBase* zVXButton::get_held_face() const {
    return face_swap_ == nullptr ? nullptr
                                 : static_cast<zDrawBase*>(face_swap_->get_arguments().get(1));
}

zVXButton* make_pak_button(const zString& normal, const zString& pressed, const zString& over) {
    // The three loads finish before any face is released, so an exception in a later one still
    // frees the earlier ones.
    std::unique_ptr<zPicture> normal_face(load_pak_picture(normal, &magenta));
    std::unique_ptr<zPicture> pressed_face(load_pak_picture(pressed, &magenta));
    std::unique_ptr<zPicture> over_face(load_pak_picture(over, &magenta));
    auto* button = new zVXButton(normal_face.release(), pressed_face.release(), 0, 0);
    button->set_mouse_over_face(over_face.release());
    return button;
}

// ---- zVXSlider

zVXSlider::zVXSlider(const zString& normal_thumb, const zString& pressed_thumb, int x, int y,
                     int width, int height, int value, int maximum, int step, int page,
                     bool horizontal)
    : zSlider(x, y, width, height, value, 0, maximum, step, page, horizontal, tick_none),
      normal_name_(normal_thumb),
      pressed_name_(pressed_thumb) {}

bool zVXSlider::attach_surface(zSurfaceBase* surface) {
    const bool attached = zSlider::attach_surface(surface);
    // If the skin had neither thumb, the next attachment tries again; once one is found, there are
    // no more attempts. Detaching with a null surface leaves both pointers alone.
    if (surface != nullptr && normal_ == nullptr && pressed_ == nullptr) {
        normal_ = load_pak_bitmap(*surface, normal_name_, &white);
        pressed_ = load_pak_bitmap(*surface, pressed_name_, &white);
    }
    return attached;
}

void zVXSlider::draw_track(int, int, int, zSurfaceBase&, int) {}

void zVXSlider::draw_thumb(int x, int y, bool pressed, zSurfaceBase& surface, int) {
    zBitmapBase* thumb = pressed ? pressed_ : normal_;
    if (thumb == nullptr || normal_ == nullptr) return;
    // Centres the thumb on (x, y) by the normal thumb's size even when pressed, so both states
    // share a top left corner. A 17 × 11 thumb at (50, 20) is drawn from (42, 15).
    surface.bitmap(*thumb, x - normal_->get_width() / 2, y - normal_->get_height() / 2);
}

int zVXSlider::get_track_width() const {
    // The extent across the direction of travel: a horizontal slider of 200 × 16 gives 16.
    return is_horizontal() ? get_height() : get_width();
}

void zVXSlider::get_thumb_size(int& width, int& height) const {
    width = normal_ == nullptr ? 0 : normal_->get_width();
    height = normal_ == nullptr ? 0 : normal_->get_height();
}

// ---- zVXThumbnail

zVXThumbnail::zVXThumbnail(zDrawBase* face, void* object, const zString& label)
    : zVXButton(face, nullptr, 0, 0),
      object_(object),
      label_(label, 0, 0, black, zFont(zString("Times New Roman"), 10)),
      highlight_(0, 0, 20, 20, zColour(43, 96, 135), true) {}

zString zVXThumbnail::get_class_name() const {
    return zString("zVXThumbnail");
}

zObjectBase* zVXThumbnail::new_instance(int copy) const {
    if (copy != 1) throw_new_instance_not_allocated("zVXThumbnail");
    // The base's copy constructor gives the copy a held face of its own, but both thumbnails point
    // at the same object.
    return new zVXThumbnail(*this);
}

void zVXThumbnail::draw(zSurfaceBase& surface, int argument) {
    zVXButton::draw(surface, argument);
    highlight_.attach_surface(&surface);
    label_.attach_surface(&surface);
    // The box follows the label's present size; the 20 × 20 from the constructor is only a
    // placeholder.
    highlight_.set_size(label_.get_width(), label_.get_height());
    // A label 21 wide starts at 7 + 3 = 10 from the button's left edge. One 55 wide gives -10 + 3
    // = -7 and so overhangs on the left.
    const int x = get_x() + (35 - label_.get_width()) / 2 + 3;
    const int y = get_y() + 48;
    highlight_.set_position(x, y);
    // Drawn before the label, which would otherwise be covered by the filled box.
    if (selected_ != 0) highlight_.draw(surface, argument);
    label_.set_position(x, y);
    label_.draw(surface, argument);
}

void zVXThumbnail::set_selected(bool flag) {
    // Changes only the state and the label's colour; the box appears or goes at the next draw.
    selected_ = flag ? 1 : 0;
    label_.set_colour(flag ? white : black);
}

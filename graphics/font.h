#pragma once
// Fonts: zTrueTypeFont is one face at one pixel height with its metrics;
// zFont is the small handle that drawables, gadgets and surfaces hold. Handles
// share one font through its share count, so copying a handle never opens a
// second face; the last handle to go releases the font.
//
// Measuring (widths, the character under an offset, word wrap) and drawing walk
// the same whole-pixel advances, so a measured width is the drawn width.

#include <cstdint>
#include <memory>

#include "foundation/object.h"
#include "foundation/string.h"

namespace vxp {
class Raster;
class TextFace;
}  // namespace vxp

// Weights and pitch-and-family bits as the constructors take them.
inline constexpr int z_fw_normal = 400;
inline constexpr int z_fw_bold = 700;
inline constexpr int z_default_pitch = 0;
inline constexpr int z_variable_pitch = 2;
inline constexpr int z_mono_font = 8;

// Pixel height of a point size: pixels_per_inch × points / 72 + 0.5, truncated.
int font_pixel_height(double points, int pixels_per_inch);

class zDependentFontBase : public zObjectBase {
public:
    static constexpr int class_id = 259;

    zDependentFontBase(const zString& face, int height, int weight, bool italic, bool underline,
                       int character_extra, bool antialias, int width, int pitch_and_family);
    zDependentFontBase(const zDependentFontBase&) = delete;
    zDependentFontBase& operator=(const zDependentFontBase&) = delete;
    ~zDependentFontBase() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Always throws: the class is abstract.
    zObjectBase* new_instance(int copy) const override;

    // ---- virtual operations, in slot order.

    // Deletes the font; called when its last share goes.
    virtual void release() = 0;
    virtual void set_character_extra(int pixels) = 0;
    // Width in pixels of count characters from start (−1, or more than there
    // are: to the end). A start at or past the end measures nothing.
    virtual int get_width(const zString& string, zUInt32 start = 0, int count = -1) const = 0;
    // The index of the character under pixel offset x of the run from start:
    // true and the index written to out (when given) when it lies inside the
    // string; false for a negative x, an x past the end of the text, or a start
    // past the end, and out is left alone.
    virtual bool hit_test_char(const zString& string, int x, zUInt32* out_index,
                               zUInt32 start = 0) const = 0;
    // Turns blanks into newlines in place so that each line fits width. It ends
    // on a word wider than the width (the rest stays as it is) and leaves the
    // text alone for a width of 0 or less.
    virtual void word_wrap(zString& string, int width) const = 0;
    // Draws count characters from start with the cell's top-left corner at (x,
    // y) in the pixel value colour of the target's format, background left
    // alone, the target's clip honoured, with the font's character extra and
    // justify_extra pixels spread over justify_breaks blanks.
    virtual void draw(vxp::Raster& target, int x, int y, const zString& string, zUInt32 start,
                      int count, std::uint32_t colour, int justify_extra = 0,
                      int justify_breaks = 0) const = 0;

    // ---- fields

    int get_ascent() const { return ascent_; }
    int get_weight() const { return weight_; }
    int get_requested_height() const { return requested_height_plus_one_ - 1; }
    int get_height() const { return height_; }
    bool is_italic() const { return italic_ != 0; }
    int get_external_leading() const { return external_leading_; }
    const zString& get_face() const { return face_; }
    double get_size() const { return size_; }
    bool is_variable_pitch() const { return variable_pitch_ != 0; }
    int get_character_extra() const { return character_extra_; }
    bool is_underline() const { return underline_ != 0; }
    bool is_antialias() const { return antialias_ != 0; }
    int get_pitch_and_family() const { return pitch_and_family_; }
    // The requested average character width (0: the face's own).
    int get_char_width() const { return width_; }
    int get_share_count() const { return share_count_; }

protected:
    int ascent_ = -1;
    int weight_;
    int requested_height_plus_one_;
    int height_;
    std::uint8_t italic_;
    int external_leading_ = -1;
    zString face_;
    double size_ = -1.0;
    std::uint8_t variable_pitch_ = 0;
    int character_extra_;
    std::uint8_t underline_;
    std::uint8_t antialias_;
    int pitch_and_family_;
    int width_;
    int share_count_ = 0;

private:
    friend class zFont;
};

class zTrueTypeFont : public zDependentFontBase {
public:
    static constexpr int class_id = 261;

    // Throws zSimpleEx "zTrueTypeFont::zTrueTypeFont" with the system's text
    // (severity 3) when no face can be made.
    zTrueTypeFont(const zString& face, int height, int weight = z_fw_normal, bool italic = false,
                  bool underline = false, int character_extra = 0, bool antialias = false,
                  int width = 0, int pitch_and_family = z_default_pitch);
    // A font named in a PDF document: style words in the name set italic and,
    // for a normal weight, the weight; any "Times" face is Times New Roman.
    zTrueTypeFont(const zString& pdf_name, double size, double width, bool variable_pitch,
                  int weight, int character_extra, bool italic, bool underline,
                  int pitch_and_family, bool antialias);
    ~zTrueTypeFont() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a font of its own with the same request (never the same face object);
    // other: a font like the default font.
    zObjectBase* new_instance(int copy) const override;

    void release() override;
    void set_character_extra(int pixels) override;
    int get_width(const zString& string, zUInt32 start = 0, int count = -1) const override;
    bool hit_test_char(const zString& string, int x, zUInt32* out_index,
                       zUInt32 start = 0) const override;
    void word_wrap(zString& string, int width) const override;
    void draw(vxp::Raster& target, int x, int y, const zString& string, zUInt32 start, int count,
              std::uint32_t colour, int justify_extra = 0, int justify_breaks = 0) const override;

    // The face with its full metrics (descent, average width, ...).
    const vxp::TextFace& get_text_face() const { return *text_face_; }

private:
    void open_face();

    std::unique_ptr<vxp::TextFace> text_face_;
};

class zFont : public zObjectBase {
public:
    static constexpr int class_id = 239;

    // Points are converted at the screen's pixels per inch.
    zFont(const zString& face, double points, int weight = z_fw_normal, bool italic = false,
          bool underline = false, int character_extra = 0, int line_spacing = 0,
          bool antialias = false, int width = 0, int pitch_and_family = z_default_pitch);
    zFont(const zString& face, int pixel_height, int weight = z_fw_normal, bool italic = false,
          bool underline = false, int character_extra = 0, int line_spacing = 0,
          bool antialias = false, int width = 0, int pitch_and_family = z_default_pitch);
    // Takes a share of an existing font (null: the default font's).
    zFont(zDependentFontBase* shared, int line_spacing);
    zFont(const zFont& other);
    zFont& operator=(const zFont& other);
    // Drops the share; the last one releases the font.
    ~zFont() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a handle sharing this font; other: a handle sharing the default font.
    zObjectBase* new_instance(int copy) const override;

    int get_width(const zString& string, zUInt32 start = 0, int count = -1) const {
        return font_->get_width(string, start, count);
    }
    bool hit_test_char(const zString& string, int x, zUInt32* out_index, zUInt32 start = 0) const {
        return font_->hit_test_char(string, x, out_index, start);
    }
    void word_wrap(zString& string, int width) const { font_->word_wrap(string, width); }

    zDependentFontBase* get_font() const { return font_; }
    int get_line_spacing() const { return line_spacing_; }
    void set_line_spacing(int pixels) { line_spacing_ = pixels; }
    bool shares_with(const zFont& other) const { return font_ == other.font_; }

    // "Arial" and "Lucida Console", 10 points, made on first use and kept to the
    // end of the program.
    static const zFont& default_font();
    static const zFont& fixed_font();

private:
    void take(zDependentFontBase* font);
    void drop();

    int line_spacing_;
    zDependentFontBase* font_ = nullptr;
};

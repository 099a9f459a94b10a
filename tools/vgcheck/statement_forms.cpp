// The argument forms of the statements, as the guide's statement reference gives them (its
// second column, verbatim; tests/vgcheck ties the two): the checker reads each form for the count
// and the kinds of a statement's arguments.
#include "tools/vgcheck/statement_forms.h"

#include <algorithm>
#include <cctype>

namespace vgcheck {

// Builds the table once, on the first call (a function-local static), and returns the same vector
// on every later call. Each entry pairs a comma-separated list of statement names, which all share
// one form, with the form text that RuleOfForm reads.
const std::vector<StatementForm>& StatementForms() {
    // Forms written in backticks are argument lists and "none" means no argument. Texts with
    // neither, such as "as BG" or "operators inside expressions", give RuleOfForm nothing it can
    // count.
    static const std::vector<StatementForm> forms = {
        {"", "`V = expression`"},
        {"AND, OR, NOT, MOD", "operators inside expressions"},
        {"INT", "word of expressions"},
        {"RAND", "`V, low, high`"},
        {"IF, THEN", "`IF condition THEN statement` or `IF condition {` ... `}`"},
        {"LABEL", "`LABEL NAME`"},
        {"GOTO", "`NAME` (a label)"},
        {"GOSUB", "`NAME` (a label)"},
        {"RETURN", "none"},
        {"FOR, TO, STEP", "`FOR V = a TO b [STEP s]`"},
        {"NEXT", "`[V]`"},
        {"MACRO, ENDMACRO, ENDM", "`MACRO NAME` ... `ENDMACRO`"},
        {"@", "`@NAME`"},
        {"END", "none"},
        {"PLAYEND", "none"},
        {"QUIT", "none"},
        {"RESET", "none"},
        {"PRINT, INPUT", "none"},
        {"DEBUGVARIABLE", "`V {, V}`"},
        {"DEBUGKAMISAMA", "`V`"},
        {"WAIT", "`frames`"},
        {"WAITMS", "`milliseconds`"},
        {"KWAIT", "`frames`"},
        {"KWAITMS", "`milliseconds`"},
        {"KEYWAIT", "none"},
        {"WAITBGM, BGMWAIT", "none"},
        {"WINDOWOPEN, OPENWINDOW, WINDOW_OPEN", "none"},
        {"WINDOWCLOSE, CLOSEWINDOW, WINDOW_CLOSE", "none"},
        {"SETREPLACETEXT, REPLACE_SET", "`\"from\", \"to\"`"},
        {"REMOVEREPLACETEXT, REPLACE_CLEAR", "`\"from\"`"},
        {"FACE", "`\"file\"` or `\"\"`"},
        {"NTEXT", "`\"text\"`"},
        {"CLEARNTEXT", "none"},
        {"MOUSECURSOR_SET", "`\"file\", x, y`"},
        {"MOUSECURSOR_RESET", "none"},
        {"ADVMENUON", "none"},
        {"ADVMENUOFF", "none"},
        {"BG", "`\"file\" [, x, y [, sx %, sy %]]`"},
        {"BGFAST", "as BG"},
        {"CG", "`\"file\" [, x, y [, sx %, sy %]]`"},
        {"CGFAST", "as CG"},
        {"SETBGEFFECTTIME, SETBGWAITTIME, SETBGLAYER", "`n`"},
        {"SETCGEFFECTTIME, SETCGWAITTIME, SETCGLAYER", "`n`"},
        {"SETEFFECTLAYER", "`n`"},
        {"EFFECT", "`\"file\"` or `\"\" [, x, y [, sx %, sy %]]`"},
        {"MOVIE", "`\"file.ogv\" [, x, y [, sx %, sy %]]`"},
        {"CHARA, CHARA_AUTO", "`n, \"file\"` or `\"\" [, dx, dy [, sx %, sy % [, angle]]]`"},
        {"CHARAOFF", "none"},
        {"CHARA_NAME, CHARANAME", "`n, \"text\"`"},
        {"CHARA_CLOTHES, CHARACLOTHES", "`n, \"text\"`"},
        {"CHARA_SIZE, CHARASIZE", "`n, \"text\", x, y`"},
        {"CHARA_FOLDER, CHARAFOLDER", "`n, \"text\"`"},
        {"LAYERLOAD", "`n, \"file\" [, x, y [, sx %, sy % [, angle]]]`"},
        {"LAYERCHANGE", "as LAYERLOAD"},
        {"LAYERRELEASE", "`n`"},
        {"LAYERFADEIN", "`n, frames`"},
        {"LAYERFADEOUT", "`n, frames`"},
        {"LAYERMOVE", "`n, frames, x, y [, easing (2)]`"},
        {"LAYERZOOM", "`n, frames, sx %, sy % [, easing (2)]`"},
        {"LAYER_SCALE", "`n, frames, sx0 %, sy0 %, sx1 %, sy1 % [, unused]`"},
        {"LAYERANGLE", "`n, frames, degrees [, easing (2)]`"},
        {"LAYERMOVEPASS, LAYERLOOPMOVEPASS", "`n, curve {, frames, x, y}`"},
        {"LAYER_MOVE", "`n, milliseconds, x0, y0, x1, y1, curve`"},
        {"LAYERZOOMPASS, LAYERLOOPZOOMPASS", "`n, curve {, frames, sx %, sy %}`"},
        {"LAYERANGLEPASS, LAYERLOOPANGLEPASS", "`n, curve {, frames, degrees}`"},
        {"LAYERADDMOVEPASS", "none"},
        {"LAYERMOTION", "`n, m`"},
        {"LAYERSKIN", "`n, \"name\"`"},
        {"LAYERANIMATION", "`n, \"name\"`"},
        {"LAYERADDANIMATION", "`n, \"name\"`"},
        {"LAYERMODE", "`n, m`"},
        {"LAYERCOLOR", "`n, r %, g %, b %`"},
        {"LAYERALPHA", "`n, a %`"},
        {"LAYERPLAYSPEED", "`n, s %`"},
        {"LAYEREFFECT", "`n, kind {, value}`"},
        {"LAYERPOSITION", "`n, x, y`"},
        {"LAYERSHAKE", "`n, frames, amplitude`"},
        {"LAYERPASTE", "`n, \"file\", x, y, strength %, unused`"},
        {"LAYERHITPASTE", "`n, \"file\", x, y, unused, unused`"},
        {"TRANSITION", "`\"rule\"` or `\"\" [, frames [, vagueness]]`"},
        {"LAYER_LOAD", "`n, \"file\"`"},
        {"LAYER_LOAD_OVERLAP", "`n, \"file\"`"},
        {"LAYER_LOAD_PASTE, LAYER_LOAD_PASTE_MUL", "`n, \"file\", x, y`"},
        {"LAYER_LOAD_PARTS", "`n, k, \"file\"`"},
        {"LAYER_FADEOUT", "`n`"},
        {"LAYER_POSITION_SET, LAYER_POSITION", "`n, x, y`"},
        {"LAYER_REFERENCE_SET", "`n, m`"},
        {"LAYER_LOCKMOUSE_SET", "`n, v`"},
        {"LAYER_ALLPASS_SPEED", "`n, v %`"},
        {"LAYER_MOVEPASS_PLAY, LAYER_SCALEPASS_PLAY, LAYER_ANIME_PLAY", "`n, k, v`"},
        {"LAYER_MOVEPASS_PUSH, LAYER_SCALEPASS_PUSH, LAYER_ANIME_PUSH", "`n, k, v`"},
        {"LAYER_MOVEPASS_ADD", "`n, k, milliseconds, x, y`"},
        {"LAYER_SCALEPASS_ADD", "`n, k, milliseconds, sx, sy`"},
        {"LAYER_ANIME_ADD", "`n, k, milliseconds, part`"},
        {"LAYER_MOVEPASS_TYPE, LAYER_SCALEPASS_TYPE", "`n, k, curve`"},
        {"LAYER_MOVEPASS_INIT, LAYER_MOVEPASS_CLEAR, LAYER_SCALEPASS_INIT, LAYER_SCALEPASS_CLEAR, "
         "LAYER_ANIME_INIT, LAYER_ANIME_CLEAR",
         "`n, k`"},
        {"LAYER_ANIME_LIPSYNC", "`n, k, v`"},
        {"LAYER_RELEASE, LAYER_DELETE, LAYER_SCALE_SET, LAYER_DRAWMODE_SET, LAYER_ALPHAPASS_PLAY, "
         "LAYER_ALPHAPASS_PUSH, LAYER_ALPHAPASS_ADD, LAYER_ALPHAPASS_TYPE, LAYER_ALPHAPASS_INIT, "
         "LAYER_ALPHAPASS_CLEAR, LAYER_COLORPASS_PLAY, LAYER_COLORPASS_PUSH, LAYER_COLORPASS_ADD, "
         "LAYER_COLORPASS_TYPE, LAYER_COLORPASS_INIT, LAYER_COLORPASS_CLEAR, LAYER_ANGLEPASS_ADD, "
         "LAYER_ANGLEPASS_TYPE, LAYER_ANGLEPASS_INIT, LAYER_ANGLEPASS_CLEAR, LAYER_EFFECT, LAYER_TRANSITION, "
         "LAYER_MOVIE_LOAD, LAYER_MOVIE_SPEED_SET, LAYER_ANIME_MEPACHI, LAYER_ANIME_KUCHIPAKU, "
         "LAYER_ANIME_LOAD, LAYER_PARTS_LOAD",
         "none"},
        {"BGM", "`\"file\" [, loop position]` or `\"\"`"},
        {"BGMONCE", "`\"file\"`"},
        {"SE", "`\"file\"` or `\"\"`"},
        {"LOOPSE", "`\"file\"` or `\"\"`"},
        {"BGSE", "`\"file\"` or `\"\"`"},
        {"HSE", "`\"file\"` or `\"\"`"},
        {"BGHSE", "`\"file\"` or `\"\"`"},
        {"VOICE", "`\"name\"` or `\"\"`"},
        {"BGVOICE, VOICE_BG", "`\"name\"` or `\"\"`"},
        {"VOICETABLE", "`n, \"name\" {, \"name\"}`"},
        {"BLACK", "none"},
        {"BLACKOUT, BLACKIN", "`[speed (0.02 per frame)]`"},
        {"WHITEOUT, WHITEIN", "`[speed (0.02)]`"},
        {"FLASH", "`[speed (0.05)]`"},
        {"SHAKE", "`[frames (60)]`"},
        {"SCREENWHITEOUT, SCREENWHITEOUTMS, SCREENBLACKOUT, SCREENBLACKOUTMS",
         "`n` (frames, or milliseconds for MS)"},
        {"SCREENWHITEIN, SCREENBLACKIN", "`n`"},
        {"SCREENWHITEINMS, SCREENBLACKINMS", "`n` (milliseconds)"},
        {"SCREENFLASH, SCREENFLASHMS", "`n`"},
        {"SCREENVIBRATION", "`frames, amplitude`"},
        {"SCREENVIBRATIONMS", "`milliseconds, amplitude`"},
        {"SCREENCOLOR", "`r %, g %, b %`"},
        {"SCREENFILTERMONO", "`n, cb, cr [, alpha % (100)]`"},
        {"SCREENFILTERHSB, SCREENFILTERRGB", "`n, r, g, b, s, v [, alpha %]`"},
        {"SCREENFILTERGAUSS, SCREENFILTERGAUSSFAST", "`n, strength [, alpha %]`"},
        {"SCREENFILTERREMOVE", "none"},
        {"SELECT", "`V, \"text\" {, \"text\"}`"},
        {"GSELECT", "`V, \"picture\", \"pointed\" {, \"picture\", \"pointed\"}`"},
        {"GBASESELECT", "`V, \"picture\" [, \"pointed\"] {, ...}`"},
        {"GBASESELECT_CUSTOM", "`V, \"base\", bx, by, x, y, unused, stepy, then pictures as GBASESELECT`"},
        {"BUTTON", "`V, \"picture\", \"pointed\", x, y {, ...}` (x, y plain numbers)"},
        {"ADDTEXTSELECT", "`i, \"text\" [, \"second\"]`"},
        {"SETBUTTON, ADDBUTTON", "`i, x, y, \"picture\" [, \"pointed\"]`"},
        {"ADDDISABLEBUTTON", "`i, x, y, \"picture\" [, \"pointed\"]`"},
        {"SETBUTTONPOSITION", "`i, x, y`"},
        {"GETBUTTONPOSITION", "`i, Vx, Vy`"},
        {"GETSELECT, GETBUTTON", "`V`"},
        {"BUTTONSELECT", "`V`"},
        {"GETBUTTONSELECT", "`V`"},
        {"GETBUTTONREALTIME", "`V`"},
        {"ADDSELECT", "`id, \"picture\" [, \"pointed\"]`"},
        {"SELECT_ICON_INIT", "none"},
        {"SELECT_ICON_ADD", "`slot, \"picture\", \"pointed\"`"},
        {"SELECT_MOUSECLICK", "`\"mask\", x, y`"},
        {"GETBGSELECT", "none"},
        {"LOADSYSTEM", "none"},
        {"SAVESYSTEM", "none"},
        {"QLOADSYSTEM", "none"},
        {"AUTOLOADSYSTEM", "none"},
        {"CONFIGSYSTEM", "none"},
        {"GETUSERCONFIG", "`V`"},
        {"WWW", "`\"address\"`"},
        {"SCENE", "`\"NAME\"`"},
        {"SCENETITLE", "`\"title\"`"},
        {"SCENEEND", "none"},
        {"GETSCENEREPLAY", "`V`"},
        {"MEDALHOLDER, STAFFROLLSYSTEM, ADDSTAFFROLLIMAGE", "none"},
        {"GALLERYSYSTEM", "none"},
        {"GALLERYOPEN", "none"},
        {"GALLERYCLOSE", "none"},
        {"RESETGALLERYDATA", "none"},
        {"ADDGALLERYDATA", "`\"thumb.png\", \"picture\" {, \"picture\"}`"},
        {"SETGALLERYDATA", "`i, \"thumb.png\", \"picture\" {, ...}`"},
        {"SETGALLERYDATAALL", "`\"picture\" {, \"picture\"}`"},
        {"SCENEREPLAYSYSTEM", "none"},
        {"SCENEOPEN", "`LABEL` (a label name, not a string)"},
        {"SCENECLOSE", "none"},
        {"RESETSCENEDATA", "none"},
        {"ADDSCENEDATA", "`\"NAME\", \"thumb.png\"`"},
        {"SETSCENEREPLAYDATAALL", "`\"NAME\", \"thumb.png\" {, ...}`"},
        {"MEDAL", "`n`"},
        {"GETMEDALNUMBER", "`V`"},
        {"MEDALOPEN", "none"},
        {"MEDALCLOSE", "none"},
        {"RESETMEDALDATA, ADDMEDALDATA", "none; `\"name\" {, \"name\"}`"},
        {"ADDSTAFFROLLNAME", "`\"role\", \"name\"` or `\"text\"`"},
        {"ADDSTAFFROLLCATEGORY", "`\"picture\"`"},
        {"ADDSTAFFROLLSPACER", "`n`"},
        {"CLOSESTAFFROLLSYSTEM", "none"},
        {"MONEY_OPEN, MONEY_CLOSE", "none"},
        {"MONEY_SET", "`money, repayment`"},
        {"MONEY_ADD, MONEY_SUB", "`n`"},
        {"REPAYMENT_ADD, REPAYMENT_SUB", "`n`"},
        {"MINIMONEY_OPEN, MINIMONEY_CLOSE, MINIMONEY_ADD, MINIMONEY_SUB", "none / `n`"},
        {"MONEY", "none"},
        {"SHOPMODE_BUY, SHOPMODE_SELL, ITEMMODE", "none"},
        {"ITEM_SOLDOUT", "`item, v`"},
        {"ITEM_PRICEUP", "`item`"},
        {"ITEM_GET", "`item`"},
        {"ITEM_DELETE", "`i`"},
        {"DATE_SET", "`year, month, day`"},
        {"DATE_OPEN, DATE_CLOSE", "none"},
        {"DATE_ADD", "`days`"},
        {"CALENDAR", "`\"picture\", a, b` or `\"\"`"},
        {"CALENDARTIME", "`\"picture\", a, b` or `\"\"`"},
        {"CALENDARSHOW, CALENDARHIDE", "none"},
        {"CALENDAR_OPEN, CALENDAR_CLOSE", "none"},
        {"CALENDAROFF, CALENDAR_SET", "none"},
        {"SCHEDULE", "`a, b, c, d, e`"},
        {"SCHEDULE2", "none"},
        {"LIFEBAR_LOAD", "`n, \"frame\"`"},
        {"LIFEBAR_POSITION", "`n, x, y`"},
        {"LIFEBAR_SET, LIFEBAR_SETAUTO, LIFEBAR_SETDIRECT", "`n, v`"},
        {"LIFEBAR_SETMAX, LIFEBAR_SETLEVEL", "`n, v`"},
        {"LIFEBAR_ADD, LIFEBAR_SUB", "`n, v`"},
        {"LIFEBAR_OPEN, LIFEBAR_CLOSE", "`n`"},
        {"LIFEBAR_LEVELMODE, LIFEBAR_SOUNDMODE", "`n, v`"},
        {"DVSOPEN, DVSCLOSE", "none"},
        {"DVSENABLE, DVSDISABLE, DVSON, DVSOFF, DVSLOW, DVSMID, DVSHIGH", "none"},
        {"DVSGOTO, DVSGOSUB", "`k, LABEL`"},
        {"VIBEMOTION", "`n`"},
        {"OTOKOGIOPEN, OTOKOGICLOSE, OTOKOGISHOW, OTOKOGIHIDE", "none"},
        {"OTOKOGILEVEL", "`v %`"},
        {"DVSRETURN, VIBEOPEN, VIBECLOSE, VIBEENABLE, VIBEDISABLE, VIBEON, VIBEOFF, OTOKOGIENABLE, "
         "OTOKOGIDISABLE, OTOKOGION, OTOKOGIOFF, OTOKOGILOW, OTOKOGIMID, OTOKOGIHIGH, OTOKOGIGOTO, "
         "OTOKOGIGOSUB, OTOKOGIRETURN",
         "none"},
        {"TOLVIMAREX", "`n`"},
    };
    return forms;
}

namespace {

// The rule of one alternative of a form, written without its backticks: "V, "text" {, "text"}".
ArgumentRule RuleOfList(const std::string& list) {
    // checked marks a rule read from a list. min counts the items before the first '[' or '{'. max
    // counts every item, or becomes -1 once the list repeats.
    ArgumentRule rule;
    rule.checked = true;
    // required falls when an optional part opens and never rises again, so every later item, even
    // one after the bracket closes, raises only the count and not min.
    int count = 0;
    bool repeats = false, required = true;
    size_t start = 0;
    // One item of the list, ended by a comma or the opening of an optional part.
    const auto item = [&](size_t end) {
        // The item runs from start up to, but not including, the separator at end. Separators left
        // at its edges and the closing ']' or '}' of an optional part are trimmed, so "[, x"
        // yields an empty piece before the comma, and "sy %]]" yields "sy %".
        std::string text = list.substr(start, end - start);
        while (!text.empty() && (text.front() == ' ' || text.front() == ',')) text.erase(text.begin());
        while (!text.empty() && (text.back() == ' ' || text.back() == ']' || text.back() == '}'))
            text.pop_back();
        // Empty pieces come from a bracket standing right before a comma, and "..." only follows a
        // brace that has already marked the repetition, so neither is counted as an argument.
        if (text.empty() || text == "...") return;
        ++count;
        if (required) ++rule.min;
        // The kind of a leading argument: a quoted text, a variable (V, Vx) or an expression.
        if (rule.kinds.size() + 1 == size_t(count)) {
            // 'V' alone or followed by a lowercase letter (Vx, Vy) is a variable; names like "n"
            // or "frames" are not.
            const bool variable = text.front() == 'V' && (text.size() == 1 || std::islower(uint8_t(text[1])));
            // Any other unquoted item, such as "n", "frames" or "sx %", is an expression, 'e'.
            rule.kinds += text.front() == '"' ? 's' : variable ? 'v' : 'e';
        }
        // A description ("then pictures as GBASESELECT") stands for more arguments.
        if (text.find(' ') != std::string::npos && text.find('%') == std::string::npos &&
            text.find('(') == std::string::npos)
            repeats = true;
    };
    // Splits at every '[', '{' and ','. The character after each separator starts the next item.
    for (size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (c == '[' || c == '{' || c == ',') {
            item(i);
            start = i + 1;
            // A brace opens a part that may repeat, so max becomes unbounded.
            if (c == '{') repeats = true;
            // Only a comma keeps the required prefix going; '[' or '{' ends it.
            if (c != ',') required = false;
        }
    }
    // The last item has no separator after it.
    item(list.size());
    // Trace of `V, "text" {, "text"}`: "V" and `"text"` come before the brace, so min is 2. The
    // brace sets repeats, and an empty piece sits before its comma. The last `"text"` is optional.
    // The result is min 2, max -1, kinds "vss".
    rule.max = repeats ? -1 : count;
    return rule;
}

}  // namespace

// Reads a whole form. It handles the "none" forms first, then splits the backticked alternatives,
// turns each into a rule with RuleOfList and merges them. A form that is no list of arguments
// yields a default-built ArgumentRule instead.
ArgumentRule RuleOfForm(const std::string& form) {
    // Exactly "none": a checked rule that allows no argument.
    if (form == "none") return ArgumentRule{true, 0, 0, ""};
    // "none / `n`", "none; `"name" {, "name"}`": no argument, or the form after it.
    if (form.rfind("none", 0) == 0 && form.size() > 4) {
        // Taking the substring from the first backtick drops the "none" words and the separator
        // after them.
        ArgumentRule rule = RuleOfForm(form.substr(form.find('`')));
        rule.min = 0;
        return rule;
    }
    // Descriptions such as "as BG" or "word of expressions" begin without a backtick.
    if (form.empty() || form.front() != '`') return {};
    // Alternatives "`a` or `b`", each in backticks, a bracketed rest possibly after the last.
    std::vector<std::string> alternatives;
    std::string current;
    bool inside = false;
    // inside toggles on each backtick, so only text between a pair reaches current. Text outside
    // the pairs, like BUTTON's "(x, y plain numbers)", is dropped unless it holds a bracket or "
    // or ".
    for (size_t i = 0; i < form.size(); ++i) {
        if (form[i] == '`') {
            inside = !inside;
            continue;
        }
        if (inside) {
            current += form[i];
        } else if (form[i] == '[' || form[i] == '{') {
            // Optional arguments after the last alternative: "`"" [, frames]`".
            for (; i < form.size(); ++i)
                if (form[i] != '`') current += form[i];
            break;
        } else if (form.compare(i, 4, " or ") == 0) {
            // An " or " outside the backticks closes one alternative. i moves to the last space,
            // and the loop's ++i steps past it.
            alternatives.push_back(current);
            current.clear();
            i += 3;
        }
    }
    // The alternative still being read when the form ends is added here.
    alternatives.push_back(current);
    ArgumentRule rule;
    for (size_t a = 0; a < alternatives.size(); ++a) {
        const std::string& list = alternatives[a];
        // A form that starts with a word of the language is no list of arguments.
        if (list.empty() ||
            (std::isupper(uint8_t(list.front())) && list.size() > 1 && std::isupper(uint8_t(list[1]))) ||
            list.front() == '@' || list.find(" = ") != std::string::npos)
            return {};
        const ArgumentRule r = RuleOfList(list);
        // The first alternative seeds the merged rule.
        if (a == 0) {
            rule = r;
            continue;
        }
        // The merged rule accepts what any alternative accepts: the smallest min and the largest
        // max, and it is unbounded if any alternative is unbounded.
        rule.min = std::min(rule.min, r.min);
        rule.max = rule.max < 0 || r.max < 0 ? -1 : std::max(rule.max, r.max);
        // Kinds held by every alternative only.
        size_t same = 0;
        while (same < rule.kinds.size() && same < r.kinds.size() && rule.kinds[same] == r.kinds[same]) ++same;
        rule.kinds.resize(same);
    }
    return rule;
}

}  // namespace vgcheck

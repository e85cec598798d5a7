// The catalogue data of every language. A null text falls back to English (to Portuguese first
// for pt_BR); the password texts are left English where no faithful translation is at hand.

#include "localizations/ornifel_localizations.h"

namespace ornifel_localizations {
namespace {

using Texts = OrnifelLocalizations::Texts;

// languageName, countryCode, continueAction, backAction,
// weakPassword, fairPassword, goodPassword, strongPassword
// clang-format off
constexpr Texts kAm = {"አማርኛ", "ET", "ቀጥል", "ተመለስ",
                       "ደካማ የይለፍ ቃል", "መካከለኛ የይለፍ ቃል", "ጥሩ የይለፍ ቃል", "ጠንካራ የይለፍ ቃል"};
// Arabic runs right to left, so an editor may draw the strings of a line in reversed order; their
// order in the file still decides which field each one fills. The same goes for Persian, Hebrew
// and Uyghur below.
constexpr Texts kAr = {"العربية", "EG", "متابعة", "رجوع",
                       "كلمة مرور ضعيفة", "كلمة مرور مقبولة", "كلمة مرور جيدة", "كلمة مرور قوية"};
// The region cannot be made by uppercasing the language code: "be" is Belarusian, while the region
// BE is Belgium.
constexpr Texts kBe = {"Беларуская", "BY", "Працягнуць", "Назад",
                       "Слабы пароль", "Сярэдні пароль", "Добры пароль", "Надзейны пароль"};
constexpr Texts kBg = {"Български", "BG", "Продължаване", "Назад",
                       "Слаба парола", "Приемлива парола", "Добра парола", "Силна парола"};
// A request for bn_IN gets this table too, and countryCode() still answers "BD", because the value
// belongs to the catalogue and not to the locale asked for.
constexpr Texts kBn = {"বাংলা", "BD", "চালিয়ে যান", "ফিরে যান",
                       "দুর্বল পাসওয়ার্ড", "মোটামুটি পাসওয়ার্ড", "ভালো পাসওয়ার্ড", "শক্তিশালী পাসওয়ার্ড"};
// Only the name and region are given, so languageName() answers in Tibetan while the six other
// texts come out in English, such as "Continue" and "Go Back".
constexpr Texts kBo = {"བོད་ཡིག", "IN", nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr};
// Differs from the Croatian table in name, region and backAction ("Nazad" against "Natrag"); the
// other five texts are equal. The tables are not linked, so a correction in one has to be repeated
// in the other.
constexpr Texts kBs = {"Bosanski", "BA", "Nastavi", "Nazad",
                       "Slaba lozinka", "Prihvatljiva lozinka", "Dobra lozinka", "Jaka lozinka"};
// Catalan shares ES with Spanish, Basque and Galician below; the region CA would be Canada.
constexpr Texts kCa = {"Català", "ES", "Continua", "Enrere",
                       "Contrasenya feble", "Contrasenya acceptable", "Contrasenya bona", "Contrasenya forta"};
constexpr Texts kCs = {"Čeština", "CZ", "Pokračovat", "Zpět",
                       "Slabé heslo", "Ucházející heslo", "Dobré heslo", "Silné heslo"};
// GB stands for the whole United Kingdom; the region CY would be Cyprus.
constexpr Texts kCy = {"Cymraeg", "GB", "Parhau", "Yn ôl",
                       "Cyfrinair gwan", "Cyfrinair gweddol", "Cyfrinair da", "Cyfrinair cryf"};
constexpr Texts kDa = {"Dansk", "DK", "Fortsæt", "Tilbage",
                       "Svag adgangskode", "Rimelig adgangskode", "God adgangskode", "Stærk adgangskode"};
constexpr Texts kDe = {"Deutsch", "DE", "Weiter", "Zurück",
                       "Schwaches Passwort", "Ausreichendes Passwort", "Gutes Passwort", "Starkes Passwort"};
// Same shape as Tibetan: name and region only, with the six other texts read from the English
// table.
constexpr Texts kDz = {"རྫོང་ཁ", "BT", nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr};
constexpr Texts kEl = {"Ελληνικά", "GR", "Συνέχεια", "Πίσω",
                       "Αδύναμος κωδικός πρόσβασης", "Μέτριος κωδικός πρόσβασης", "Καλός κωδικός πρόσβασης", "Ισχυρός κωδικός πρόσβασης"};
// Nulls in the other tables end here, except those of pt_BR, which Portuguese fills first. All
// eight entries must stay non-null, because text() builds a std::string from what it finds here
// without a further test. Rewording a text also changes it for the languages that leave it null,
// such as Tibetan and Northern Sami.
constexpr Texts kEn = {"English", "US", "Continue", "Go Back",
                       "Weak password", "Fair password", "Good password", "Strong password"};
// Esperanto has no country of its own; AQ is the ISO code of Antarctica. The field still needs a
// value, since null would make countryCode() return the English "US".
constexpr Texts kEo = {"Esperanto", "AQ", "Daŭrigi", "Reen",
                       "Malforta pasvorto", "Akceptebla pasvorto", "Bona pasvorto", "Forta pasvorto"};
// Serves every Spanish locale: es_MX gets these texts, and localeName() then says "es", not
// "es_MX".
constexpr Texts kEs = {"Español", "ES", "Continuar", "Volver",
                       "Contraseña débil", "Contraseña aceptable", "Contraseña buena", "Contraseña fuerte"};
// The region is EE; ET is Ethiopia, which the Amharic table uses.
constexpr Texts kEt = {"Eesti", "EE", "Jätka", "Tagasi",
                       "Nõrk parool", "Rahuldav parool", "Hea parool", "Tugev parool"};
constexpr Texts kEu = {"Euskara", "ES", "Jarraitu", "Atzera",
                       "Pasahitz ahula", "Pasahitz onargarria", "Pasahitz ona", "Pasahitz sendoa"};
constexpr Texts kFa = {"فارسی", "IR", "ادامه", "بازگشت",
                       "گذرواژهٔ ضعیف", "گذرواژهٔ متوسط", "گذرواژهٔ خوب", "گذرواژهٔ قوی"};
constexpr Texts kFi = {"Suomi", "FI", "Jatka", "Takaisin",
                       "Heikko salasana", "Kohtalainen salasana", "Hyvä salasana", "Vahva salasana"};
constexpr Texts kFr = {"Français", "FR", "Continuer", "Retour",
                       "Mot de passe faible", "Mot de passe moyen", "Bon mot de passe", "Mot de passe fort"};
constexpr Texts kGa = {"Gaeilge", "IE", "Lean ar aghaidh", "Siar",
                       "Focal faire lag", "Focal faire cuíosach", "Focal faire maith", "Focal faire láidir"};
// Both actions equal the Spanish ones, so a test that has to tell the two tables apart should
// compare the name or a password text.
constexpr Texts kGl = {"Galego", "ES", "Continuar", "Volver",
                       "Contrasinal débil", "Contrasinal aceptable", "Contrasinal bo", "Contrasinal forte"};
// IN is also the region of bo, hi, kn, ml, mr, pa, ta and te, so nine languages give the same
// countryCode().
constexpr Texts kGu = {"ગુજરાતી", "IN", "ચાલુ રાખો", "પાછા જાઓ",
                       "નબળો પાસવર્ડ", "ઠીક પાસવર્ડ", "સારો પાસવર્ડ", "મજબૂત પાસવર્ડ"};
constexpr Texts kHe = {"עברית", "IL", "המשך", "חזרה",
                       "סיסמה חלשה", "סיסמה סבירה", "סיסמה טובה", "סיסמה חזקה"};
constexpr Texts kHi = {"हिन्दी ", "IN", "जारी रखें", "वापस जाएँ",
                       "कमज़ोर पासवर्ड", "ठीक-ठाक पासवर्ड", "अच्छा पासवर्ड", "मज़बूत पासवर्ड"};
constexpr Texts kHr = {"Hrvatski", "HR", "Nastavi", "Natrag",
                       "Slaba lozinka", "Prihvatljiva lozinka", "Dobra lozinka", "Jaka lozinka"};
constexpr Texts kHu = {"Magyar", "HU", "Folytatás", "Vissza",
                       "Gyenge jelszó", "Elfogadható jelszó", "Jó jelszó", "Erős jelszó"};
constexpr Texts kId = {"Bahasa Indonesia", "ID", "Lanjutkan", "Kembali",
                       "Kata sandi lemah", "Kata sandi cukup", "Kata sandi baik", "Kata sandi kuat"};
constexpr Texts kIs = {"Íslenska", "IS", "Halda áfram", "Til baka",
                       "Veikt lykilorð", "Sæmilegt lykilorð", "Gott lykilorð", "Sterkt lykilorð"};
constexpr Texts kIt = {"Italiano", "IT", "Continua", "Indietro",
                       "Password debole", "Password discreta", "Password buona", "Password forte"};
// In UTF-8 the three characters of this name take nine bytes, so size() on the returned
// std::string counts bytes and is no measure of the width on screen.
constexpr Texts kJa = {"日本語", "JP", "続行", "戻る",
                       "弱いパスワード", "普通のパスワード", "良いパスワード", "強いパスワード"};
constexpr Texts kKa = {"ქართული", "GE", "გაგრძელება", "უკან",
                       "სუსტი პაროლი", "საშუალო პაროლი", "კარგი პაროლი", "ძლიერი პაროლი"};
constexpr Texts kKk = {"Қазақ", "KZ", "Жалғастыру", "Артқа",
                       "Әлсіз пароль", "Орташа пароль", "Жақсы пароль", "Күшті пароль"};
// The escape puts the invisible character U+FEFF before the name, and languageName() returns it
// with the rest, so a comparison with the bare Khmer word fails. The escape takes exactly four hex
// digits, so it cannot swallow what follows. The actions are translated, while the four password
// texts come from English.
constexpr Texts kKm = {"\uFEFFខ្មែរ", "KH", "បន្ត", "ថយក្រោយ",
                       nullptr, nullptr, nullptr, nullptr};
// The password texts contain zero-width non-joiners, which an editor may not show but which keep
// the neighbouring letters from merging. Retyping a word can lose them; the same goes for
// Malayalam below.
constexpr Texts kKn = {"ಕನ್ನಡ", "IN", "ಮುಂದುವರಿಸಿ", "ಹಿಂದಕ್ಕೆ ಹೋಗಿ",
                       "ದುರ್ಬಲ ಪಾಸ್‌ವರ್ಡ್", "ಸಾಧಾರಣ ಪಾಸ್‌ವರ್ಡ್", "ಉತ್ತಮ ಪಾಸ್‌ವರ್ಡ್", "ಪ್ರಬಲ ಪಾಸ್‌ವರ್ಡ್"};
constexpr Texts kKo = {"한국어", "KR", "계속", "뒤로",
                       "약한 비밀번호", "보통 비밀번호", "좋은 비밀번호", "강력한 비밀번호"};
// Shares TR with Turkish. The nulls leave the strength labels in English next to Kurdish actions,
// so one page can show both languages.
constexpr Texts kKu = {"Kurdî", "TR", "Bidomîne", "Vegere",
                       nullptr, nullptr, nullptr, nullptr};
// The name starts with U+FEFF like the Khmer one, and everything after the region is read from
// English.
constexpr Texts kLo = {"\uFEFFລາວ", "LA", nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr};
constexpr Texts kLt = {"Lietuviškai", "LT", "Tęsti", "Atgal",
                       "Silpnas slaptažodis", "Vidutinis slaptažodis", "Geras slaptažodis", "Stiprus slaptažodis"};
constexpr Texts kLv = {"Latviski", "LV", "Turpināt", "Atpakaļ",
                       "Vāja parole", "Pieņemama parole", "Laba parole", "Stipra parole"};
constexpr Texts kMk = {"Македонски", "MK", "Продолжи", "Назад",
                       "Слаба лозинка", "Прифатлива лозинка", "Добра лозинка", "Силна лозинка"};
constexpr Texts kMl = {"മലയാളം", "IN", "തുടരുക", "തിരികെ പോകുക",
                       "ദുർബലമായ പാസ്‌വേഡ്", "തരക്കേടില്ലാത്ത പാസ്‌വേഡ്", "നല്ല പാസ്‌വേഡ്", "ശക്തമായ പാസ്‌വേഡ്"};
constexpr Texts kMr = {"मराठी", "IN", "सुरू ठेवा", "मागे जा",
                       "कमकुवत पासवर्ड", "ठीक पासवर्ड", "चांगला पासवर्ड", "मजबूत पासवर्ड"};
// MM is Myanmar, while the region MY would be Malaysia. U+FEFF leads the name here as well, and
// the six texts after the region are English.
constexpr Texts kMy = {"\uFEFFဗမာ", "MM", nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr};
// Bokmål shares NO with Nynorsk and Northern Sami, so use localeName() to tell which of the three
// tables answered.
constexpr Texts kNb = {"Norsk bokmål", "NO", "Fortsett", "Tilbake",
                       "Svakt passord", "Middels passord", "Godt passord", "Sterkt passord"};
constexpr Texts kNe = {"नेपाली ", "NP", "जारी राख्नुहोस्", "पछाडि जानुहोस्",
                       "कमजोर पासवर्ड", "ठिकै पासवर्ड", "राम्रो पासवर्ड", "बलियो पासवर्ड"};
constexpr Texts kNl = {"Nederlands", "NL", "Doorgaan", "Terug",
                       "Zwak wachtwoord", "Redelijk wachtwoord", "Goed wachtwoord", "Sterk wachtwoord"};
// Only the name and continueAction ("Hald fram" against "Fortsett") differ from Bokmål. The equal
// texts must still be written out, because a null here would give English, not Bokmål.
constexpr Texts kNn = {"Norsk nynorsk", "NO", "Hald fram", "Tilbake",
                       "Svakt passord", "Middels passord", "Godt passord", "Sterkt passord"};
constexpr Texts kOc = {"Occitan", "FR", "Contunhar", "Tornar",
                       "Senhal feble", "Senhal passable", "Senhal bon", "Senhal fòrt"};
constexpr Texts kPa = {"ਪੰਜਾਬੀ", "IN", "ਜਾਰੀ ਰੱਖੋ", "ਪਿੱਛੇ ਜਾਓ",
                       "ਕਮਜ਼ੋਰ ਪਾਸਵਰਡ", "ਠੀਕ-ਠਾਕ ਪਾਸਵਰਡ", "ਵਧੀਆ ਪਾਸਵਰਡ", "ਮਜ਼ਬੂਤ ਪਾਸਵਰਡ"};
constexpr Texts kPl = {"Polski", "PL", "Kontynuuj", "Wstecz",
                       "Słabe hasło", "Przeciętne hasło", "Dobre hasło", "Silne hasło"};
// Read in two ways: as the own table of pt and as the inherited table of pt_BR. With all eight
// entries filled, a pt_BR text never reaches English. An edit to continueAction or backAction
// shows up in both catalogues.
constexpr Texts kPt = {"Português", "PT", "Continuar", "Voltar",
                       "Palavra-passe fraca", "Palavra-passe razoável", "Palavra-passe boa", "Palavra-passe forte"};
// Holds what differs from the table above: its own name and region, and "Senha" in place of
// "Palavra-passe". The two nulls take "Continuar" and "Voltar" from there.
constexpr Texts kPtBr = {"Português do Brasil", "BR", nullptr, nullptr,
                         "Senha fraca", "Senha razoável", "Senha boa", "Senha forte"};
constexpr Texts kRo = {"Română", "RO", "Continuă", "Înapoi",
                       "Parolă slabă", "Parolă acceptabilă", "Parolă bună", "Parolă puternică"};
constexpr Texts kRu = {"Русский", "RU", "Продолжить", "Назад",
                       "Слабый пароль", "Средний пароль", "Хороший пароль", "Надёжный пароль"};
// The language code "se" is Northern Sami, here with the region NO; the region SE is Sweden and
// belongs to the "sv" table.
constexpr Texts kSe = {"Davvisámegiella", "NO", nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr};
// Another pair that is easy to confuse: "si" is Sinhala with LK, while the region SI belongs to
// Slovenian. fairPassword contains a zero-width joiner that shapes the word, so copy it whole.
constexpr Texts kSi = {"සිංහල", "LK", "ඉදිරියට යන්න", "ආපසු යන්න",
                       "දුර්වල මුරපදය", "සාමාන්‍ය මුරපදය", "හොඳ මුරපදය", "ශක්තිමත් මුරපදය"};
constexpr Texts kSk = {"Slovenčina", "SK", "Pokračovať", "Späť",
                       "Slabé heslo", "Priemerné heslo", "Dobré heslo", "Silné heslo"};
constexpr Texts kSl = {"Slovenščina", "SI", "Nadaljuj", "Nazaj",
                       "Šibko geslo", "Zadovoljivo geslo", "Dobro geslo", "Močno geslo"};
constexpr Texts kSq = {"Shqip", "AL", "Vazhdo", "Kthehu",
                       "Fjalëkalim i dobët", "Fjalëkalim mesatar", "Fjalëkalim i mirë", "Fjalëkalim i fortë"};
// Cyrillic only. The lookup reads the language and the country but no script, so a locale that
// wants Serbian in Latin letters gets these texts as well.
constexpr Texts kSr = {"Српски", "RS", "Настави", "Назад",
                       "Слаба лозинка", "Прихватљива лозинка", "Добра лозинка", "Јака лозинка"};
constexpr Texts kSv = {"Svenska", "SE", "Fortsätt", "Tillbaka",
                       "Svagt lösenord", "Godtagbart lösenord", "Bra lösenord", "Starkt lösenord"};
constexpr Texts kTa = {"தமிழ்", "IN", "தொடர்க", "பின்செல்",
                       "பலவீனமான கடவுச்சொல்", "சுமாரான கடவுச்சொல்", "நல்ல கடவுச்சொல்", "வலுவான கடவுச்சொல்"};
constexpr Texts kTe = {"తెలుగు", "IN", "కొనసాగించు", "వెనుకకు",
                       "బలహీనమైన సంకేతపదం", "సాధారణ సంకేతపదం", "మంచి సంకేతపదం", "బలమైన సంకేతపదం"};
constexpr Texts kTg = {"Тоҷикӣ", "TJ", "Идома додан", "Бозгашт",
                       "Пароли заиф", "Пароли миёна", "Пароли хуб", "Пароли қавӣ"};
constexpr Texts kTh = {"ไทย", "TH", "ดำเนินการต่อ", "ย้อนกลับ",
                       "รหัสผ่านอ่อน", "รหัสผ่านพอใช้", "รหัสผ่านดี", "รหัสผ่านแข็งแรง"};
// The search compares whole codes, so this table answers to "tl" and not to "fil", the separate
// code for Filipino.
constexpr Texts kTl = {"Tagalog", "PH", "Magpatuloy", "Bumalik",
                       "Mahinang password", "Katamtamang password", "Magandang password", "Malakas na password"};
constexpr Texts kTr = {"Türkçe", "TR", "Devam", "Geri",
                       "Zayıf parola", "Orta düzey parola", "İyi parola", "Güçlü parola"};
// Shares CN with Chinese. As with Khmer and Kurdish, the actions are translated and the strength
// labels fall back to English.
constexpr Texts kUg = {"ئۇيغۇرچە", "CN", "داۋاملاشتۇر", "قايت",
                       nullptr, nullptr, nullptr, nullptr};
constexpr Texts kUk = {"Українська", "UA", "Продовжити", "Назад",
                       "Слабкий пароль", "Задовільний пароль", "Добрий пароль", "Надійний пароль"};
constexpr Texts kVi = {"Tiếng Việt", "VN", "Tiếp tục", "Quay lại",
                       "Mật khẩu yếu", "Mật khẩu trung bình", "Mật khẩu tốt", "Mật khẩu mạnh"};
// The name itself says Simplified in its brackets. With no other Chinese table, zh_TW also reads
// these texts, and its countryCode() is "CN".
constexpr Texts kZh = {"中文（简体）", "CN", "继续", "返回",
                       "弱密码", "一般密码", "良好密码", "强密码"};
// clang-format on

}  // namespace

// Each of these constructors only ties a code to a table; with the third argument left out, null
// entries go straight to English. The code becomes localeName() and has to be kept equal to the
// key in kCatalogues by hand, since the lookup goes by that key and does not compare the two.
OrnifelLocalizationsAm::OrnifelLocalizationsAm() : OrnifelLocalizations("am", kAm) {}
OrnifelLocalizationsAr::OrnifelLocalizationsAr() : OrnifelLocalizations("ar", kAr) {}
OrnifelLocalizationsBe::OrnifelLocalizationsBe() : OrnifelLocalizations("be", kBe) {}
OrnifelLocalizationsBg::OrnifelLocalizationsBg() : OrnifelLocalizations("bg", kBg) {}
OrnifelLocalizationsBn::OrnifelLocalizationsBn() : OrnifelLocalizations("bn", kBn) {}
OrnifelLocalizationsBo::OrnifelLocalizationsBo() : OrnifelLocalizations("bo", kBo) {}
OrnifelLocalizationsBs::OrnifelLocalizationsBs() : OrnifelLocalizations("bs", kBs) {}
OrnifelLocalizationsCa::OrnifelLocalizationsCa() : OrnifelLocalizations("ca", kCa) {}
OrnifelLocalizationsCs::OrnifelLocalizationsCs() : OrnifelLocalizations("cs", kCs) {}
OrnifelLocalizationsCy::OrnifelLocalizationsCy() : OrnifelLocalizations("cy", kCy) {}
OrnifelLocalizationsDa::OrnifelLocalizationsDa() : OrnifelLocalizations("da", kDa) {}
// The base keeps a reference to the table. That works because the tables are constexpr at
// namespace scope: they are ready before any constructor runs and last for the whole program.
OrnifelLocalizationsDe::OrnifelLocalizationsDe() : OrnifelLocalizations("de", kDe) {}
OrnifelLocalizationsDz::OrnifelLocalizationsDz() : OrnifelLocalizations("dz", kDz) {}
OrnifelLocalizationsEl::OrnifelLocalizationsEl() : OrnifelLocalizations("el", kEl) {}
// Built by a lookup of "en" or by the first text that falls back to English, whichever comes
// first; both use the same shared object.
OrnifelLocalizationsEn::OrnifelLocalizationsEn() : OrnifelLocalizations("en", kEn) {}
OrnifelLocalizationsEo::OrnifelLocalizationsEo() : OrnifelLocalizations("eo", kEo) {}
OrnifelLocalizationsEs::OrnifelLocalizationsEs() : OrnifelLocalizations("es", kEs) {}
OrnifelLocalizationsEt::OrnifelLocalizationsEt() : OrnifelLocalizations("et", kEt) {}
OrnifelLocalizationsEu::OrnifelLocalizationsEu() : OrnifelLocalizations("eu", kEu) {}
OrnifelLocalizationsFa::OrnifelLocalizationsFa() : OrnifelLocalizations("fa", kFa) {}
OrnifelLocalizationsFi::OrnifelLocalizationsFi() : OrnifelLocalizations("fi", kFi) {}
OrnifelLocalizationsFr::OrnifelLocalizationsFr() : OrnifelLocalizations("fr", kFr) {}
OrnifelLocalizationsGa::OrnifelLocalizationsGa() : OrnifelLocalizations("ga", kGa) {}
OrnifelLocalizationsGl::OrnifelLocalizationsGl() : OrnifelLocalizations("gl", kGl) {}
OrnifelLocalizationsGu::OrnifelLocalizationsGu() : OrnifelLocalizations("gu", kGu) {}
OrnifelLocalizationsHe::OrnifelLocalizationsHe() : OrnifelLocalizations("he", kHe) {}
OrnifelLocalizationsHi::OrnifelLocalizationsHi() : OrnifelLocalizations("hi", kHi) {}
OrnifelLocalizationsHr::OrnifelLocalizationsHr() : OrnifelLocalizations("hr", kHr) {}
OrnifelLocalizationsHu::OrnifelLocalizationsHu() : OrnifelLocalizations("hu", kHu) {}
OrnifelLocalizationsId::OrnifelLocalizationsId() : OrnifelLocalizations("id", kId) {}
OrnifelLocalizationsIs::OrnifelLocalizationsIs() : OrnifelLocalizations("is", kIs) {}
OrnifelLocalizationsIt::OrnifelLocalizationsIt() : OrnifelLocalizations("it", kIt) {}
OrnifelLocalizationsJa::OrnifelLocalizationsJa() : OrnifelLocalizations("ja", kJa) {}
OrnifelLocalizationsKa::OrnifelLocalizationsKa() : OrnifelLocalizations("ka", kKa) {}
OrnifelLocalizationsKk::OrnifelLocalizationsKk() : OrnifelLocalizations("kk", kKk) {}
OrnifelLocalizationsKm::OrnifelLocalizationsKm() : OrnifelLocalizations("km", kKm) {}
OrnifelLocalizationsKn::OrnifelLocalizationsKn() : OrnifelLocalizations("kn", kKn) {}
OrnifelLocalizationsKo::OrnifelLocalizationsKo() : OrnifelLocalizations("ko", kKo) {}
OrnifelLocalizationsKu::OrnifelLocalizationsKu() : OrnifelLocalizations("ku", kKu) {}
OrnifelLocalizationsLo::OrnifelLocalizationsLo() : OrnifelLocalizations("lo", kLo) {}
OrnifelLocalizationsLt::OrnifelLocalizationsLt() : OrnifelLocalizations("lt", kLt) {}
OrnifelLocalizationsLv::OrnifelLocalizationsLv() : OrnifelLocalizations("lv", kLv) {}
OrnifelLocalizationsMk::OrnifelLocalizationsMk() : OrnifelLocalizations("mk", kMk) {}
OrnifelLocalizationsMl::OrnifelLocalizationsMl() : OrnifelLocalizations("ml", kMl) {}
OrnifelLocalizationsMr::OrnifelLocalizationsMr() : OrnifelLocalizations("mr", kMr) {}
OrnifelLocalizationsMy::OrnifelLocalizationsMy() : OrnifelLocalizations("my", kMy) {}
OrnifelLocalizationsNb::OrnifelLocalizationsNb() : OrnifelLocalizations("nb", kNb) {}
OrnifelLocalizationsNe::OrnifelLocalizationsNe() : OrnifelLocalizations("ne", kNe) {}
OrnifelLocalizationsNl::OrnifelLocalizationsNl() : OrnifelLocalizations("nl", kNl) {}
OrnifelLocalizationsNn::OrnifelLocalizationsNn() : OrnifelLocalizations("nn", kNn) {}
OrnifelLocalizationsOc::OrnifelLocalizationsOc() : OrnifelLocalizations("oc", kOc) {}
OrnifelLocalizationsPa::OrnifelLocalizationsPa() : OrnifelLocalizations("pa", kPa) {}
OrnifelLocalizationsPl::OrnifelLocalizationsPl() : OrnifelLocalizations("pl", kPl) {}
// Plain Portuguese inherits nothing. kPt is already its own table, so naming it as the inherited
// one too would add no text.
OrnifelLocalizationsPt::OrnifelLocalizationsPt() : OrnifelLocalizations("pt", kPt) {}
// Puts the variant's table first and kPt second. kPt is in this file's unnamed namespace, so
// making the link here spares a subclass from having to name it.
OrnifelLocalizationsPt::OrnifelLocalizationsPt(std::string_view localeName, const Texts& overrides)
    : OrnifelLocalizations(localeName, overrides, &kPt) {}
// Calls the protected constructor; the default one would report "pt" as the locale name and leave
// out the Brazilian texts. Each field is then sought in kPtBr, kPt and kEn, in that order.
OrnifelLocalizationsPtBr::OrnifelLocalizationsPtBr() : OrnifelLocalizationsPt("pt_BR", kPtBr) {}
OrnifelLocalizationsRo::OrnifelLocalizationsRo() : OrnifelLocalizations("ro", kRo) {}
OrnifelLocalizationsRu::OrnifelLocalizationsRu() : OrnifelLocalizations("ru", kRu) {}
OrnifelLocalizationsSe::OrnifelLocalizationsSe() : OrnifelLocalizations("se", kSe) {}
OrnifelLocalizationsSi::OrnifelLocalizationsSi() : OrnifelLocalizations("si", kSi) {}
// Names such as kSk, kSl, kSq and kSr differ by one letter and all the tables have the same type,
// so a mix-up compiles and shows the wrong language.
OrnifelLocalizationsSk::OrnifelLocalizationsSk() : OrnifelLocalizations("sk", kSk) {}
OrnifelLocalizationsSl::OrnifelLocalizationsSl() : OrnifelLocalizations("sl", kSl) {}
OrnifelLocalizationsSq::OrnifelLocalizationsSq() : OrnifelLocalizations("sq", kSq) {}
OrnifelLocalizationsSr::OrnifelLocalizationsSr() : OrnifelLocalizations("sr", kSr) {}
OrnifelLocalizationsSv::OrnifelLocalizationsSv() : OrnifelLocalizations("sv", kSv) {}
OrnifelLocalizationsTa::OrnifelLocalizationsTa() : OrnifelLocalizations("ta", kTa) {}
OrnifelLocalizationsTe::OrnifelLocalizationsTe() : OrnifelLocalizations("te", kTe) {}
OrnifelLocalizationsTg::OrnifelLocalizationsTg() : OrnifelLocalizations("tg", kTg) {}
OrnifelLocalizationsTh::OrnifelLocalizationsTh() : OrnifelLocalizations("th", kTh) {}
OrnifelLocalizationsTl::OrnifelLocalizationsTl() : OrnifelLocalizations("tl", kTl) {}
OrnifelLocalizationsTr::OrnifelLocalizationsTr() : OrnifelLocalizations("tr", kTr) {}
OrnifelLocalizationsUg::OrnifelLocalizationsUg() : OrnifelLocalizations("ug", kUg) {}
OrnifelLocalizationsUk::OrnifelLocalizationsUk() : OrnifelLocalizations("uk", kUk) {}
OrnifelLocalizationsVi::OrnifelLocalizationsVi() : OrnifelLocalizations("vi", kVi) {}
// A further language needs a table and a constructor here, a class in the header, and an entry at
// its sorted place in kCatalogues with the count raised. Without that entry the lookup throws for
// it.
OrnifelLocalizationsZh::OrnifelLocalizationsZh() : OrnifelLocalizations("zh", kZh) {}

}  // namespace ornifel_localizations

// The texts a subject sees. The study gives them, each study-file key with
// its default for the study's language; these are the defaults of the few
// texts only the browser shows (the states of saving, the download) and of
// any the study leaves out.

const Defaults = {
  ja: {
    title: 'Wendro',
    name_prompt: 'あなたの名前を設定して下さい',
    ok: 'OK',
    start: '開始',
    next: 'Next',
    left_button: '左の方が好き',
    right_button: '右の方が好き',
    practice_mark: '練習',
    announce: '本番を始めます',
    thanks: 'ありがとうございました',
    saving: '保存中',
    saved: '保存しました',
    not_saved: '保存できませんでした',
    download: 'ダウンロード',
    picture_failed: '画像を読み込めませんでした',
    bad_seed: 'seed は 0 から 18446744073709551615 までの整数です',
  },
  en: {
    title: 'Wendro',
    name_prompt: 'Please enter your name',
    ok: 'OK',
    start: 'Start',
    next: 'Next',
    left_button: 'I prefer the left one',
    right_button: 'I prefer the right one',
    practice_mark: 'Practice',
    announce: 'The real trials begin now',
    thanks: 'Thank you',
    saving: 'Saving…',
    saved: 'Saved',
    not_saved: 'Could not be saved',
    download: 'Download',
    picture_failed: 'A picture could not be loaded',
    bad_seed: 'seed is a whole number from 0 to 18446744073709551615',
  },
};

// Every text for `study`: its own over the defaults of its language
// (Japanese unless it says en).
export function textsFor(study) {
  const lang = study.lang === 'en' ? 'en' : 'ja';
  const texts = { ...Defaults[lang] };
  for (const [key, value] of Object.entries(study.texts ?? {})) if (typeof value === 'string') texts[key] = value;
  return texts;
}

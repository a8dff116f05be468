// The subject's name as the desktop program keeps it: the first line of what
// was typed, its first 255 characters, each character that Shift-JIS (code
// page 932) cannot hold as "?". Shift-JIS's characters are those its
// decoder yields for every single byte and every lead-trail pair.

export const MaxSubjectCharacters = 255;

let shiftJisCharacters = null;

function shiftJisSet(TextDecoderClass) {
  if (shiftJisCharacters) return shiftJisCharacters;
  const decoder = new TextDecoderClass('shift_jis', { fatal: true });
  const set = new Set();
  const add = (bytes) => {
    try {
      const text = decoder.decode(new Uint8Array(bytes));
      if ([...text].length === 1) set.add(text);
    } catch {
      // not a character of the code page
    }
  };
  for (let b = 0; b < 0x100; ++b) add([b]);
  const leads = [];
  for (let b = 0x81; b <= 0x9f; ++b) leads.push(b);
  for (let b = 0xe0; b <= 0xfc; ++b) leads.push(b);
  for (const lead of leads) for (let trail = 0x40; trail <= 0xfc; ++trail) if (trail !== 0x7f) add([lead, trail]);
  shiftJisCharacters = set;
  return set;
}

export function subjectName(typed, TextDecoderClass = globalThis.TextDecoder) {
  const firstLine = String(typed).split(/[\r\n]/, 1)[0];
  const characters = [...firstLine].slice(0, MaxSubjectCharacters);
  const set = shiftJisSet(TextDecoderClass);
  return characters.map((c) => (set.has(c) ? c : '?')).join('');
}

// The names panels and hosts put in a study's address for the subject, in
// the order they are looked for: ours, then Prolific's, then MTurk's and
// CloudResearch's, then a generic one.
export const SubjectParameters = ['subject', 'PROLIFIC_PID', 'workerId', 'participant'];

// The subject's name and the seed's text from the address's parameters
// (URLSearchParams or a plain object); null where the address has none.
export function fromAddress(parameters) {
  const get = (name) => {
    const value = typeof parameters.get === 'function' ? parameters.get(name) : parameters[name];
    return value === undefined || value === null || value === '' ? null : String(value);
  };
  let subject = null;
  for (const name of SubjectParameters) {
    subject = get(name);
    if (subject !== null) break;
  }
  return { subject, seed: get('seed') };
}

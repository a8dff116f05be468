// The rows a session saves: the desktop program's response-time log, one
// row per answered trial in presentation order, RFC 4180 with CR LF line
// ends, UTF-8 without a byte-order mark. The header comes with the study
// (the desktop's columns, in its order); columns a researcher adds (the
// answers of a questionnaire) follow them.

// A field quoted when it holds a comma, a quote, CR or LF, a quote doubled.
export function csvField(text) {
  const value = String(text);
  return /[",\r\n]/.test(value) ? `"${value.replace(/"/g, '""')}"` : value;
}

// A response time in milliseconds with one decimal, truncated toward zero
// as the desktop truncates its three; negative or unknown times are 0.0.
export function millisecondsText(ms) {
  if (!Number.isFinite(ms) || ms <= 0) return '0.0';
  const tenths = Math.floor(ms * 10 + 1e-7);
  return `${Math.floor(tenths / 10)}.${tenths % 10}`;
}

// The value of each desktop column for one answered trial.
//   answer: { trial, left, right, choice: 'left' | 'right', rtMs, interrupted }
//   session: { subject, seed (decimal text), labels (1-based by stimulus number) }
function desktopValue(column, answer, session) {
  switch (column) {
    case 'subject':
      return session.subject;
    case 'trial':
      return String(answer.trial);
    case 'left':
      return String(answer.left);
    case 'right':
      return String(answer.right);
    case 'left_label':
      return session.labels[answer.left];
    case 'right_label':
      return session.labels[answer.right];
    case 'choice':
      return answer.choice;
    case 'rt_ms':
      return millisecondsText(answer.rtMs);
    case 'seed':
      return session.seed;
    case 'interrupted':
      return answer.interrupted ? '1' : '0';
    default:
      return undefined;
  }
}

// Whether the session can fill every column of `header`.
export function unknownColumns(header) {
  const probe = { trial: 1, left: 1, right: 2, choice: 'left', rtMs: 0 };
  return header.filter((column) => desktopValue(column, probe, { subject: '', seed: '', labels: ['', '', ''] }) === undefined);
}

// The whole file: `header`, then `extra` columns (name -> the same value on
// every row), then a row per answer.
export function csvText(header, answers, session, extra = new Map()) {
  const names = [...header, ...extra.keys()];
  const lines = [names.map(csvField).join(',')];
  for (const answer of answers) {
    const fields = header.map((column) => desktopValue(column, answer, session));
    for (const value of extra.values()) fields.push(value);
    lines.push(fields.map(csvField).join(','));
  }
  return lines.map((line) => `${line}\r\n`).join('');
}

// A name for the downloaded file: the subject's name with the characters
// that file systems refuse as "_"; "subject" when nothing is left.
export function fileNameFor(subject) {
  const name = subject.replace(/[\u0000-\u001f\u007f/\\:*?"<>|]/g, '_').replace(/^\.+/, '_').slice(0, 120);
  return `${name.trim() === '' ? 'subject' : name}.csv`;
}

// Elements made with their text as text: nothing a study or a subject gives
// is ever parsed as HTML.

export function element(document, tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined && text !== null) made.textContent = text;
  return made;
}

// Whether a key event is a fresh press of one of `keys` (KeyboardEvent.key
// values): a key held down repeats, and its repeats answer nothing.
export function freshPress(event, keys) {
  return !event.repeat && keys.includes(event.key);
}

export const GoKeys = [' ', 'Enter'];

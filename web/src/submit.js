// Where the rows go at the end, in this order of choice: to JATOS through
// its API when the page runs there; to the study's submit_url by POST, tried
// again after 1, 2 and 4 s; else into a download of SUBJECT.csv at once.
// Returns 'jatos', 'server', 'downloaded', or 'failed' when JATOS or the
// server did not take them.

export const RetryDelaysMs = [1000, 2000, 4000];

export async function saveRows({ csv, fileName, jatos, submitUrl, fetch, download, sleep, delays = RetryDelaysMs }) {
  if (jatos) {
    try {
      await jatos.submitResultData(csv);
      return 'jatos';
    } catch {
      return 'failed';
    }
  }
  if (submitUrl) {
    for (let attempt = 0; attempt <= delays.length; ++attempt) {
      if (attempt > 0) await sleep(delays[attempt - 1]);
      try {
        const response = await fetch(submitUrl, {
          method: 'POST',
          headers: { 'Content-Type': 'text/csv; charset=utf-8' },
          body: csv,
          cache: 'no-store',
        });
        if (response.ok) return 'server';
      } catch {
        // the network failed; tried again
      }
    }
    return 'failed';
  }
  download(fileName, csv);
  return 'downloaded';
}

// Offers `text` as a file named `fileName`, through a link to a Blob.
export function downloadText(document, fileName, text) {
  const url = document.defaultView.URL.createObjectURL(new document.defaultView.Blob([text], { type: 'text/csv;charset=utf-8' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  link.remove();
  document.defaultView.setTimeout(() => document.defaultView.URL.revokeObjectURL(url), 60000);
}

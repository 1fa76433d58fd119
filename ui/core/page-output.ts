// Paper and files out of the page: in the host through its print dialog and
// its save dialog (the host writes the file where the user chose), in a plain
// browser through the browser's own print and download.
import { hostDesktop, isInHost } from './host';

export type SaveOutcome = { saved: true; path?: string } | { saved: false };

/**
 * Opens the print dialog for the page as it is (its print stylesheet decides
 * what goes on paper). Where the host cannot (a WebView2 runtime too old to
 * print through the host), the web view prints by itself.
 */
export async function printPage(): Promise<void> {
  if (isInHost()) {
    try {
      await hostDesktop.print();
      return;
    } catch (error) {
      console.warn('[print] the host did not print; the web view prints:', error);
    }
  }
  window.print();
}

/** Lets the user save `text` as a file named `suggestedName`; rejects when it cannot be written. */
export async function saveTextFile(text: string, suggestedName: string, type = 'text/csv'): Promise<SaveOutcome> {
  if (isInHost()) return hostDesktop.saveText(text, suggestedName);
  const url = URL.createObjectURL(new Blob([text], { type: `${type};charset=utf-8` }));
  try {
    const link = document.createElement('a');
    link.href = url;
    link.download = suggestedName;
    link.style.display = 'none';
    document.body.append(link);
    link.click();
    link.remove();
  } finally {
    // The download has taken the data once the click has been handled.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
  return { saved: true };
}

import type { Page } from 'playwright-core';

/**
 * Closes, as a user would, the cards that may come up over the page at any
 * moment: the notification toast (the "storage connected" one sits over the
 * floating dock on a phone) and the AI's note-link suggestion beside the
 * caret. Each is closed whenever it is in the way of the next action.
 */
export async function closeCardsWhenShown(page: Page): Promise<void> {
  await page.addLocatorHandler(page.locator('.kov-toast').getByRole('button', { name: 'Закрыть' }), (close) => close.click());
  await page.addLocatorHandler(page.getByRole('button', { name: 'Закрыть подсказку' }), (close) => close.click());
}

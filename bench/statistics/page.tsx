// The bench page: the real statistics page in the app's stylesheet, whose
// client answers with a 365-day report of a heavy writer (100,000 log entries
// folded into days) when the bench calls `window.bench.deliver()`. From that
// moment it records every long task (PerformanceObserver "longtask"), the
// time until the report view is on screen (the first task after the next
// frame once the view is in the page) and the time until every chart of the
// page has been drawn (charts are mounted layer by layer in turns, the ones
// far from the view when the browser is idle).
import './page.css';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createRoot } from 'react-dom/client';
import { consecutiveDays, fixtureReport } from '../../web/features/statistics/report-fixture';
import { statsClient } from '../../web/features/statistics/stats-client';
import type { StatisticsReport } from '../../web/features/statistics/types';
import { StatisticsPage } from '../../web/features/statistics/views/StatisticsPage';

const DAYS = 365;
const LOG_ENTRIES = 100_000;

function heavyWriterReport(): StatisticsReport {
  let seed = 42;
  const random = () => ((seed = (seed * 1_103_515_245 + 12_345) % 2 ** 31) / 2 ** 31);
  const perDay = LOG_ENTRIES / DAYS;
  const days = consecutiveDays('2026-01-01', DAYS);
  const points = days.map((day) => {
    const quiet = random() < 0.08;
    const entries = quiet ? 0 : Math.round(perDay * (0.4 + random() * 1.2));
    return { day, noteCount: Math.ceil(entries / 12), wordCount: entries * (20 + Math.round(random() * 40)) };
  });
  const moods = Object.fromEntries(days.filter(() => random() < 0.85).map((day) => [day, Array.from({ length: 1 + Math.floor(random() * 4) }, () => Math.round(random() * 100))]));
  const labels = ['Чтение', 'Работа', 'Прогулка', 'Спорт', 'Семья', 'Учёба', 'Музыка', 'Готовка'];
  return fixtureReport({
    points,
    moods,
    currentActivities: labels.map((label, index) => ({ label, count: 300 - index * 30 })),
    plannedActivities: labels.slice(0, 5).map((label, index) => ({ label, count: 120 - index * 20 })),
  });
}

const report = heavyWriterReport();
const longTasks: number[] = [];
let deliveredAt = 0;
let release: () => void = () => undefined;
const delivered = new Promise<void>((resolve) => (release = resolve));

statsClient.statistics = async () => {
  await delivered;
  return report;
};

new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) if (deliveredAt > 0 && entry.startTime + entry.duration >= deliveredAt) longTasks.push(entry.duration);
}).observe({ type: 'longtask', buffered: false });

const nextTask = (callback: () => void) => {
  const channel = new MessageChannel();
  channel.port1.onmessage = callback;
  channel.port2.postMessage(null);
};

/** The period view of this report has three charts: words, notes and mood. */
const CHARTS = 3;
const chartsDrawn = () => document.querySelectorAll('[data-report-view] figure svg.recharts-surface').length >= CHARTS;

const bench = {
  ready: false,
  deliverToPaintMs: -1,
  deliverToChartsMs: -1,
  longTasks,
  points: report.points.length,
  deliver() {
    deliveredAt = performance.now();
    performance.mark('bench-deliver');
    let viewSeen = false;
    const observer = new MutationObserver(() => {
      if (!viewSeen && document.querySelector('[data-report-view]')) {
        viewSeen = true;
        requestAnimationFrame(() => nextTask(() => (bench.deliverToPaintMs = performance.now() - deliveredAt)));
      }
      if (!chartsDrawn()) return;
      observer.disconnect();
      requestAnimationFrame(() => nextTask(() => (bench.deliverToChartsMs = performance.now() - deliveredAt)));
    });
    observer.observe(document.body, { childList: true, subtree: true });
    release();
  },
};
Object.assign(window, { bench });

const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
createRoot(document.getElementById('root')!).render(
  <QueryClientProvider client={queryClient}>
    <StatisticsPage />
  </QueryClientProvider>,
);
requestAnimationFrame(() => nextTask(() => (bench.ready = true)));

import { useEffect, useState } from 'react';
import { startOfDay, addDays } from 'date-fns';

/** The start of the local day, renewed when the day changes while the page stays open. */
export function useLocalDay(): Date {
  const [day, setDay] = useState(() => startOfDay(new Date()));
  useEffect(() => {
    const untilTomorrow = addDays(day, 1).getTime() - Date.now();
    const timer = setTimeout(() => setDay(startOfDay(new Date())), Math.max(1000, untilTomorrow + 50));
    return () => clearTimeout(timer);
  }, [day]);
  return day;
}
